#include "platform/forms/TDateTimePicker.h"

#include "platform/core/Clock.h"
#include "platform/forms/TApplication.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <utility>

namespace {

constexpr Qt::KeyboardModifiers Commands = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

bool Plain(const QKeyEvent& key) {
    return (key.modifiers() & Commands) == Qt::NoModifier;
}

// The separators a date is typed with, whatever the format shows between its parts.
bool IsSeparator(const QKeyEvent& key) {
    static const QString separators = QStringLiteral("./,- ");
    return key.text().size() == 1 && separators.contains(key.text()) && Plain(key);
}

bool IsDigit(const QKeyEvent& key) {
    return key.text().size() == 1 && key.text().front() >= QLatin1Char('0') &&
           key.text().front() <= QLatin1Char('9') && Plain(key);
}

bool IsErase(const QKeyEvent& key) {
    return (key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Delete) && Plain(key);
}

bool IsTyping(const QKeyEvent& key) {
    return IsDigit(key) || IsSeparator(key) || IsErase(key);
}

// Keys that only change what the next key means, such as Shift for the digits of some layouts.
bool IsModifierOnly(const QKeyEvent& key) {
    switch (key.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

bool IsStep(const QKeyEvent& key) {
    switch (key.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

} // namespace

TDateTimePicker::TDateTimePicker(QWidget* parent, const char* name)
    : TControl<QDateEdit>(parent, name) {
    setCalendarPopup(true);
    setDisplayFormat(DateTyping::Format);
    SetDate(Clock::Today());
    calendar = calendarWidget()->window();
    calendar->installEventFilter(this);
    lineEdit()->installEventFilter(this);
    connect(this, &QDateEdit::dateChanged, this, [this] {
        if (!editing && !CalendarOpen())
            ReportSoon();
    });
    connect(this, &QDateEdit::editingFinished, this, [this] { ReportSoon(); });
}

// Posted: run inside the key or the step that made the change, a refresh that waits for the
// database would leave the field in the middle of handling it, and the key's release, taken
// meanwhile, would come too early to end its repeat.
void TDateTimePicker::ReportSoon() {
    if (reportPosted)
        return;
    reportPosted = true;
    QMetaObject::invokeMethod(
        this, [this] { ReportIfChanged(); }, Qt::QueuedConnection);
}

void TDateTimePicker::ReportIfChanged() {
    reportPosted = false;
    if (CalendarOpen() || date() == reported)
        return;
    reported = date();
    if (OnChange)
        Application->HandleEvent([this] { OnChange(this); });
}

bool TDateTimePicker::CalendarOpen() const {
    return calendar->isVisible();
}

bool TDateTimePicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == calendar && event->type() == QEvent::Hide)
        ReportSoon();
    // A click ends the typing before it moves the cursor in the text shown.
    if (watched == static_cast<QObject*>(lineEdit()) && event->type() == QEvent::MouseButtonPress)
        EndTyping();
    // Once the click has put the cursor there.
    if (watched == static_cast<QObject*>(lineEdit()) && event->type() == QEvent::MouseButtonRelease)
        QMetaObject::invokeMethod(
            this, [this] { SelectClickedPart(); }, Qt::QueuedConnection);
    return TControl<QDateEdit>::eventFilter(watched, event);
}

// A click on a part of the date chooses it, as a digit typed then replaces it; a part of the
// text the mouse has selected stays selected.
void TDateTimePicker::SelectClickedPart() {
    if (!lineEdit()->hasSelectedText())
        setSelectedSection(currentSection());
}

void TDateTimePicker::SetDate(const QDate& value) {
    ShowDate(value);
    reported = date();
}

bool TDateTimePicker::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusOut:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::InputMethod:
        EndTyping();
        break;
    default:
        break;
    }
    return TControl<QDateEdit>::event(event);
}

// Shift+Tab selects the day as Tab does, so that a whole date typed next lands in this field.
void TDateTimePicker::focusInEvent(QFocusEvent* event) {
    if (event->reason() != Qt::BacktabFocusReason) {
        TControl<QDateEdit>::focusInEvent(event);
        return;
    }
    QFocusEvent asTab(QEvent::FocusIn, Qt::TabFocusReason);
    TControl<QDateEdit>::focusInEvent(&asTab);
}

void TDateTimePicker::keyPressEvent(QKeyEvent* event) {
    if (IsTyping(*event)) {
        event->accept();
        Type(*event);
        return;
    }
    if (typing && IsModifierOnly(*event))
        return;
    EndTyping();
    editing = !IsStep(*event);
    TControl<QDateEdit>::keyPressEvent(event);
    editing = false;
}

// The field's own typing would read each digit against the parts as they stood before it (a
// day past the end of the month shown is cut to it, or moves on to the month), so the digits
// are gathered here and the field is given the date once they make one.
void TDateTimePicker::Type(const QKeyEvent& key) {
    if (!typing) {
        QStringList shown;
        for (int part = 0; part < DateTyping::PartCount; ++part)
            shown << sectionText(sectionAt(part));
        typing.emplace(shown, currentSectionIndex(), lineEdit()->hasSelectedText());
    }
    bool yearFilled = false;
    if (IsDigit(key))
        yearFilled = typing->TypeDigit(key.text().front());
    else if (IsSeparator(key))
        typing->TypeSeparator();
    else if (key.key() == Qt::Key_Backspace)
        typing->EraseBack();
    else
        typing->EraseSelected();
    ShowTyping();
    if (yearFilled && InRange(typing->Date())) {
        EndTyping();
        ReportSoon();
    }
}

// Shown past the field's own reading of its text, which would read the digits its own way.
void TDateTimePicker::ShowTyping() {
    const QSignalBlocker quiet(lineEdit());
    lineEdit()->setText(typing->Text());
    const int start = typing->PartStart(typing->Part());
    const int length = typing->PartLength(typing->Part());
    if (typing->Replacing())
        lineEdit()->setSelection(start, length);
    else
        lineEdit()->setCursorPosition(start + length);
}

// The typed date where it is one, else the date the field had; reported by whatever ended the
// typing, as a step or editing's end.
void TDateTimePicker::EndTyping() {
    if (typing)
        ShowDate(InRange(typing->Date()).value_or(date()));
}

// Ends the typing, if any, on `value`, in the part it had come to.
void TDateTimePicker::ShowDate(const QDate& value) {
    const std::optional<DateTyping> ended = std::exchange(typing, std::nullopt);
    {
        const QSignalBlocker quiet(this);
        setDate(value);
    }
    if (ended)
        SelectPart(ended->Part(), ended->Replacing());
}

std::optional<QDate> TDateTimePicker::InRange(const std::optional<QDate>& date) const {
    if (date && *date >= minimumDate() && *date <= maximumDate())
        return date;
    return std::nullopt;
}

// The field learns which part is current from the cursor's moves alone, and the typing moved
// it past the field.
void TDateTimePicker::SelectPart(int part, bool whole) {
    const Section section = sectionAt(part);
    {
        const QSignalBlocker quiet(lineEdit());
        lineEdit()->setCursorPosition(part == 0 ? static_cast<int>(lineEdit()->text().size()) : 0);
    }
    setCurrentSection(section);
    if (whole)
        setSelectedSection(section);
    else
        lineEdit()->setCursorPosition(lineEdit()->cursorPosition() +
                                      static_cast<int>(sectionText(section).size()));
}

// What the field's own editing lets in (a paste, say) is taken only as a whole date as it
// stands: the field would read a day past the end of the month as the month's last.
QValidator::State TDateTimePicker::validate(QString& text, int& pos) const {
    const QDate exact = QDate::fromString(text, DateTyping::Format);
    if (exact.isValid() && exact.toString(DateTyping::Format) == text && InRange(exact))
        return QValidator::Acceptable;
    QString asQtReadsIt = text;
    int at = pos;
    const QValidator::State state = TControl<QDateEdit>::validate(asQtReadsIt, at);
    return state == QValidator::Acceptable ? QValidator::Invalid : state;
}

// Tab and Shift+Tab go on to the next or previous control; the parts are reached with the
// separators and the mouse.
bool TDateTimePicker::focusNextPrevChild(bool next) {
    return QWidget::focusNextPrevChild(next);
}
