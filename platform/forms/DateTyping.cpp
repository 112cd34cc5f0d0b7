/*
 * Models the typing of a date as three strings of digits, the index of the current part and two
 * flags. With replacing set, the next digit overwrites the current part; movedOnByDigits records
 * that a part just filled moved typing on, and holds for one key only. No calendar check is made
 * until Date() is asked.
 */
#include "platform/forms/DateTyping.h"

#include <algorithm>
#include <utility>

namespace {
enum Parts { Day, Month, Year };
const QString separator = QStringLiteral(".");
} // namespace

const QString DateTyping::Format = QStringLiteral("dd.MM.yyyy");

DateTyping::DateTyping(const QStringList& shown, int part, bool replacing)
    : parts(shown), current(std::clamp(part, 0, PartCount - 1)), replacing(replacing) {
    while (parts.size() < PartCount)
        parts.append(QString());
}

int DateTyping::FullLength(int part) {
    return part == Year ? 4 : 2;
}

bool DateTyping::TypeDigit(QChar digit) {
    movedOnByDigits = false;
    QString& part = parts[current];
    if (std::exchange(replacing, false))
        part.clear();
    // A full part that is not being replaced refuses the digit rather than passing it on to the
    // next part.
    if (part.size() >= FullLength(current))
        return false;
    part.append(digit);
    if (part.size() < FullLength(current))
        return false;
    if (LastPart())
        return true;
    ++current;
    replacing = true;
    movedOnByDigits = true;
    return false;
}

// A day or month left with one digit is shown as it is meant, with its leading zero.
void DateTyping::TypeSeparator() {
    if (std::exchange(movedOnByDigits, false) || LastPart())
        return;
    // Typing 5 and a separator leaves 05; a part still selected has had nothing typed over it and
    // stays as it is.
    QString& part = parts[current];
    if (!replacing && part.size() == 1)
        part.prepend(QLatin1Char('0'));
    ++current;
    replacing = true;
}

// Right after the digits that filled a part it takes the last of them back, not the part they
// moved on to.
void DateTyping::EraseBack() {
    // After 1 and 2 fill the day, the month is selected; backspace returns to the day and leaves 1
    // there, the month untouched.
    if (std::exchange(movedOnByDigits, false)) {
        --current;
        replacing = false;
    }
    if (std::exchange(replacing, false)) {
        parts[current].clear();
        return;
    }
    // From an empty month this goes on to the last digit of the day; on an empty day the chop does
    // nothing.
    if (parts[current].isEmpty() && current > 0)
        --current;
    parts[current].chop(1);
}

void DateTyping::EraseSelected() {
    movedOnByDigits = false;
    if (std::exchange(replacing, false))
        parts[current].clear();
}

QString DateTyping::Text() const {
    return parts.join(separator);
}

// Positions follow the digits present: after 05 and 03 the year starts at 6, but after an empty
// day the month starts at 1.
int DateTyping::PartStart(int part) const {
    int start = 0;
    for (int before = 0; before < part; ++before)
        start += PartLength(before) + static_cast<int>(separator.size());
    return start;
}

std::optional<QDate> DateTyping::Date() const {
    // One digit is enough for day or month, but without the length check a year typed as far as 20
    // would already pass as the year 20.
    if (parts.at(Day).isEmpty() || parts.at(Month).isEmpty() ||
        parts.at(Year).size() < FullLength(Year))
        return std::nullopt;
    const QDate date(parts.at(Year).toInt(), parts.at(Month).toInt(), parts.at(Day).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}
