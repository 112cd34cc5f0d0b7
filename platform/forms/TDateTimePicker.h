#pragma once

#include "platform/forms/TControl.h"
#include "platform/forms/TNotifyEvent.h"

#include <QDateEdit>

// A date picker in the user's short date format with a drop-down calendar. It reports a
// change once the key, the step or the calendar that made it is done with, from the event
// loop: each step of the arrow keys, PageUp and PageDown and the wheel; a date typed once the
// typing has filled its last part or editing ends there (Enter, or the focus leaves), not at
// each digit; in the calendar, once it closes on another date. A date set from code reports
// nothing.
// Its day, month and year are stepped with the arrow keys; a click on one of them selects it. A
// typed separator (".", "/", ",", "-" or a space) moves on to the next part of the date, unless
// the digits before it have already filled their part and moved on; Tab moves on to the next
// control.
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
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MoveToNextPart();
    void SelectClickedPart();
    bool LastPartFilled() const;
    void ReportSoon();
    void ReportIfChanged();
    bool CalendarOpen() const;

    QWidget* calendar = nullptr;
    // The date last reported, or set from code.
    QDate reported;
    bool reportPosted = false;
    // A key that edits the text, not one that steps the date, is being handled.
    bool typing = false;
    // The last key typed filled its part of the date, and the field moved on to the next.
    bool movedOnByTyping = false;
};
