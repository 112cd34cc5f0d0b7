#pragma once

#include "platform/forms/TControl.h"
#include "platform/forms/TNotifyEvent.h"

#include <QDateEdit>

// A date picker in the user's short date format with a drop-down calendar. It reports every
// change the user makes in the field; in the calendar, once it closes on a date other than the
// one it opened on, not at each step there. A date set from code reports nothing.
// Its day, month and year are stepped with the arrow keys; Tab moves on to the next control.
class TDateTimePicker : public TControl<QDateEdit> {
    Q_OBJECT

public:
    TDateTimePicker(QWidget* parent, const char* name);

    QDate Date() const { return date(); }
    void SetDate(const QDate& value);

    TNotifyEvent OnChange;

    // The locale's short date format, its year always written with four digits; numeric
    // day, month and year for the C locale.
    static QString ShortDateFormat(const QLocale& locale);

protected:
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReportChange();
    bool CalendarOpen() const;

    QWidget* calendar = nullptr;
    QDate dateOnOpening;
};
