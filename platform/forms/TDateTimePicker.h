#pragma once

#include "platform/forms/TControl.h"
#include "platform/forms/TNotifyEvent.h"

#include <QDateEdit>

// A date picker in the user's short date format with a drop-down calendar. It reports every
// change the user makes, each calendar step included; a date set from code reports nothing.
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
};
