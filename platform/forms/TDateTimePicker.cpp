#include "platform/forms/TDateTimePicker.h"

#include "platform/core/Clock.h"
#include "platform/forms/TApplication.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <utility>

namespace {

constexpr Qt::KeyboardModifiers Commands = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// The separators a date is typed with, whatever the format shows between its parts.
bool IsSeparator(const QKeyEvent& key) {
    static const QString separators = QStringLiteral("./,- ");
    return key.text().size() == 1 && separators.contains(key.text()) &&
           (key.modifiers() & Commands) == Qt::NoModifier;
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

bool IsDigit(const QKeyEvent& key) {
    return key.text().size() == 1 && key.text().front().isDigit();
}

} // namespace

TDateTimePicker::TDateTimePicker(QWidget* parent, const char* name)
    : TControl<QDateEdit>(parent, name) {
    setCalendarPopup(true);
    setDisplayFormat(ShortDateFormat(QLocale::system()));
    SetDate(Clock::Today());
    calendar = calendarWidget()->window();
    calendar->installEventFilter(this);
    lineEdit()->installEventFilter(this);
    connect(this, &QDateEdit::dateChanged, this, [this] {
        if (!typing && !CalendarOpen())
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
    if (watched == static_cast<QObject*>(lineEdit()) && event->type() == QEvent::MouseButtonPress)
        movedOnByTyping = false;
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
    const QSignalBlocker quiet(this);
    setDate(value);
    reported = date();
}

QString TDateTimePicker::ShortDateFormat(const QLocale& locale) {
    static const QRegularExpression shortYear(QStringLiteral("(?<!y)yy(?!y)"));
    // Without a language of its own (the C locale) Qt would spell the month out, which the
    // picker has no room for.
    if (locale.language() == QLocale::C)
        return QStringLiteral("dd.MM.yyyy");
    QString format = locale.dateFormat(QLocale::ShortFormat);
    format.replace(shortYear, QStringLiteral("yyyy"));
    return format;
}

bool TDateTimePicker::event(QEvent* event) {
    if (event->type() == QEvent::FocusIn)
        movedOnByTyping = false;
    return TControl<QDateEdit>::event(event);
}

void TDateTimePicker::keyPressEvent(QKeyEvent* event) {
    if (IsSeparator(*event)) {
        event->accept();
        MoveToNextPart();
        return;
    }
    const int part = currentSectionIndex();
    typing = !IsStep(*event);
    TControl<QDateEdit>::keyPressEvent(event);
    typing = false;
    movedOnByTyping = IsDigit(*event) && currentSectionIndex() != part;
    if (IsDigit(*event) && part == sectionCount() - 1 && LastPartFilled())
        ReportSoon();
}

// The field's own step to the next part, which ends at its last part instead of leaving it.
void TDateTimePicker::MoveToNextPart() {
    const bool alreadyMoved = std::exchange(movedOnByTyping, false);
    if (alreadyMoved || currentSectionIndex() == sectionCount() - 1)
        return;
    // Leaving a part takes what was typed there.
    typing = true;
    TControl<QDateEdit>::focusNextPrevChild(true);
    typing = false;
}

bool TDateTimePicker::LastPartFilled() const {
    const Section last = sectionAt(sectionCount() - 1);
    return sectionText(last).size() >= (last == YearSection ? 4 : 2);
}

// Tab and Shift+Tab go on to the next or previous control; the parts are reached with the
// separators and the mouse.
bool TDateTimePicker::focusNextPrevChild(bool next) {
    return QWidget::focusNextPrevChild(next);
}
