#pragma once

#include <QChar>
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// A date being typed as DD.MM.YYYY, each part holding the digits typed into it. Nothing is
// read into it on the way: a digit stays in the part it was typed into, and a part that cannot
// be (month 28, day 00), a day its month has not, or a year of fewer than four digits leave it
// no date rather than another one.
class DateTyping {
public:
    // The form the field shows and reads a date in.
    static const QString Format;
    static constexpr int PartCount = 3;

    // From the parts as the field shows them, typing at `part`; `replacing`: that part is
    // selected, so that what is typed there replaces it.
    DateTyping(const QStringList& shown, int part, bool replacing);

    // Whether the digit completed the year, the last part.
    bool TypeDigit(QChar digit);
    // A typed separator moves on to the next part, unless the digits before it have just
    // filled their part and moved on.
    void TypeSeparator();
    // Backspace: the selected part, or the digit before the cursor, on into the part before.
    void EraseBack();
    // Delete: the selected part.
    void EraseSelected();

    QString Text() const;
    int Part() const { return current; }
    bool Replacing() const { return replacing; }
    int PartStart(int part) const;
    int PartLength(int part) const { return static_cast<int>(parts.at(part).size()); }
    std::optional<QDate> Date() const;

private:
    static int FullLength(int part);
    bool LastPart() const { return current == PartCount - 1; }

    QStringList parts;
    int current;
    bool replacing;
    bool movedOnByDigits = false;
};
