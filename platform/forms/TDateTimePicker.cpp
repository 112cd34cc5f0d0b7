#include "platform/forms/TDateTimePicker.h"

#include "platform/core/Clock.h"
#include "platform/forms/TApplication.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTimer>

TDateTimePicker::TDateTimePicker(QWidget* parent, const char* name)
    : TControl<QDateEdit>(parent, name) {
    setCalendarPopup(true);
    setDisplayFormat(ShortDateFormat(QLocale::system()));
    setDate(Clock::Today());
    calendar = calendarWidget()->window();
    calendar->installEventFilter(this);
    connect(this, &QDateEdit::dateChanged, this, [this] {
        if (!CalendarOpen())
            ReportChange();
    });
}

void TDateTimePicker::ReportChange() {
    if (OnChange)
        Application->HandleEvent([this] { OnChange(this); });
}

bool TDateTimePicker::CalendarOpen() const {
    return calendar->isVisible();
}

// The change is reported once the calendar has gone, from the event loop: a refresh that
// waits for the database would otherwise run inside the closing of the calendar.
bool TDateTimePicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == calendar && event->type() == QEvent::Show)
        dateOnOpening = date();
    if (watched == calendar && event->type() == QEvent::Hide)
        QTimer::singleShot(0, this, [this] {
            if (date() != dateOnOpening && !CalendarOpen())
                ReportChange();
        });
    return TControl<QDateEdit>::eventFilter(watched, event);
}

void TDateTimePicker::SetDate(const QDate& value) {
    const QSignalBlocker quiet(this);
    setDate(value);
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

bool TDateTimePicker::focusNextPrevChild(bool next) {
    return QWidget::focusNextPrevChild(next);
}
