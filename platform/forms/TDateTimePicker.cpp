#include "platform/forms/TDateTimePicker.h"

#include "platform/core/Clock.h"
#include "platform/forms/TApplication.h"

#include <QRegularExpression>
#include <QSignalBlocker>

TDateTimePicker::TDateTimePicker(QWidget* parent, const char* name)
    : TControl<QDateEdit>(parent, name) {
    setCalendarPopup(true);
    setDisplayFormat(ShortDateFormat(QLocale::system()));
    setDate(Clock::Today());
    connect(this, &QDateEdit::dateChanged, this, [this] {
        if (OnChange)
            Application->HandleEvent([this] { OnChange(this); });
    });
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
