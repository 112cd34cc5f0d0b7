#pragma once

#include "platform/forms/DateTyping.h"
#include "platform/forms/TControl.h"
#include "platform/forms/TNotifyEvent.h"

#include <QDateEdit>
#include <optional>

// A date picker with a drop-down calendar. It shows and reads its date as DD.MM.YYYY whatever
// the desktop's locale, as every text of the program is Russian. It reports a change once the
// key, the step or the calendar that made it is done with, from the event loop: each step of
// the arrow keys, PageUp and PageDown and the wheel; a date typed once the typing has filled
// its year or editing ends there (Enter, or the focus leaves), not at each digit; in the
// calendar, once it closes on another date. A date set from code reports nothing.
// Its day, month and year are stepped with the arrow keys; a click on one of them selects it,
// and so do Tab and Shift+Tab for the day. Digits fill the part they are typed into and move
// on once it is full; a typed separator (".", "/", ",", "-" or a space) moves on to the next
// part, unless the digits before it have already filled their part and moved on. What is typed
// is read as it stands: a part that cannot be (month 28, day 00), a day its month has not or a
// year of fewer than four digits is shown as typed, reported never, and once the typing ends
// the field shows again the date it had. Tab moves on to the next control.
class TDateTimePicker : public TControl<QDateEdit> {
    Q_OBJECT

public:
    TDateTimePicker(QWidget* parent, const char* name);

    QDate Date() const { return date(); }
    void SetDate(const QDate& value);

    TNotifyEvent OnChange;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    QValidator::State validate(QString& text, int& pos) const override;

private:
    void Type(const QKeyEvent& key);
    void ShowTyping();
    void EndTyping();
    void ShowDate(const QDate& value);
    std::optional<QDate> InRange(const std::optional<QDate>& date) const;
    void SelectPart(int part, bool whole);
    void SelectClickedPart();
    void ReportSoon();
    void ReportIfChanged();
    bool CalendarOpen() const;

    QWidget* calendar = nullptr;
    // The date last reported, or set from code.
    QDate reported;
    bool reportPosted = false;
    // A key that edits the text, not one that steps the date, is being handled.
    bool editing = false;
    // The date the keyboard is typing, shown in place of the field's own until the typing ends.
    std::optional<DateTyping> typing;
};
