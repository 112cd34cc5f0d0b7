/*
 * Turns the raw bytes of one fetched column into Qt and integer values. Each reader checks the
 * described type before it interprets the bytes, and raises EIBError rather than convert between
 * kinds. Integers of all widths pass through IntegerValue and are narrowed only after a range
 * check. Text goes through AsBytes, which for a blob reads the content from the database at the
 * moment of the call, so the connection and transaction must still be open then.
 */
#include "platform/ibx/TField.h"

#include "platform/ibx/BlobContent.h"
#include "platform/ibx/EIBError.h"
#include "platform/ibx/TIBDatabase.h"
#include "platform/ibx/TIBTransaction.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <ibase.h>
#include <limits>

namespace {

// Firebird 4's 128-bit integer, which the Firebird 3 header does not name; its bytes are the
// compiler's own 128-bit integer.
constexpr int SqlInt128 = 32752;
__extension__ using Int128 = __int128;

// The character sets whose text reads as UTF-8: NONE, ASCII, UNICODE_FSS, UTF8.
constexpr std::array<int, 4> Utf8Readable{0, 2, 3, 4};

// Copies the bytes because they need not be aligned for Integer. The data must hold at least that
// many, so callers deal with NULL first, whose data ResultRow leaves empty.
template <class Integer> qint64 Read(const QByteArray& data) {
    Integer value{};
    std::memcpy(&value, data.constData(), sizeof value);
    return value;
}

// The engine counts days from 17 November 1858, Julian day 2400001; a timestamp starts with
// its date.
QDate FromEngineDays(qint64 days) {
    constexpr qint64 FirstEngineJulianDay = 2400001;
    // Day 15020 becomes Julian day 2415021, which is 1 January 1900.
    return QDate::fromJulianDay(days + FirstEngineJulianDay);
}

EIBError OutOfRange(const QString& name, const QString& value, int bits) {
    return EIBError(QStringLiteral("Значение %1 поля %2 не умещается в %3-битное целое")
                        .arg(value, name)
                        .arg(bits));
}

// The value keeps its sign while digits are taken off, since the lowest 128-bit number has no
// positive counterpart. For -42 the remainders -2 and -4 become the digits 2 and 4, and the minus
// goes in front. The loop runs at least once, so zero gives "0".
QString Decimal(Int128 value) {
    const bool negative = value < 0;
    QString digits;
    do {
        const int digit = static_cast<int>(value % 10);
        digits.prepend(QChar(u'0' + (negative ? -digit : digit)));
        value /= 10;
    } while (value != 0);
    return negative ? QLatin1Char('-') + digits : digits;
}

} // namespace

TField::TField(Description description, QByteArray data, bool isNull, BlobSource blobs)
    : description(std::move(description)), data(std::move(data)), isNull(isNull),
      blobs(std::move(blobs)) {}

int TField::AsInteger() const {
    const qint64 value = AsLargeInt();
    // 3000000000 fits the 64-bit value but not an int, so it raises here instead of wrapping in
    // the cast.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw OutOfRange(description.Name, QString::number(value), 32);
    return static_cast<int>(value);
}

QDate TField::AsDate() const {
    if (isNull)
        return {};
    if (description.SqlType == SQL_TYPE_DATE || description.SqlType == SQL_TIMESTAMP)
        return FromEngineDays(Read<ISC_DATE>(data));
    throw EIBError(QStringLiteral("Поле %1 не является датой").arg(description.Name));
}

QDateTime TField::AsDateTime() const {
    if (isNull)
        return {};
    if (description.SqlType == SQL_TYPE_DATE)
        return QDateTime(AsDate(), QTime(0, 0));
    if (description.SqlType != SQL_TIMESTAMP)
        throw EIBError(
            QStringLiteral("Поле %1 не является моментом времени").arg(description.Name));
    ISC_TIMESTAMP stamp{};
    std::memcpy(&stamp, data.constData(), sizeof stamp);
    // The engine counts time in ten-thousandths of a second, so this is 10. A time of 432001234
    // units gives 43200123 ms, 12:00:00.123, with the last digit dropped.
    constexpr ISC_TIME UnitsPerMillisecond = ISC_TIME_SECONDS_PRECISION / 1000;
    return QDateTime(FromEngineDays(stamp.timestamp_date),
                     QTime::fromMSecsSinceStartOfDay(
                         static_cast<int>(stamp.timestamp_time / UnitsPerMillisecond)));
}

qint64 TField::AsLargeInt() const {
    return isNull ? 0 : IntegerValue();
}

qint64 TField::IntegerValue() const {
    // A scaled number is stored as a bare integer, 12.50 with scale -2 as 1250. Returning that
    // would be wrong by a factor of a hundred, so any other scale falls through to the error.
    if (description.Scale == 0) {
        switch (description.SqlType) {
        case SQL_SHORT:
            return Read<ISC_SHORT>(data);
        case SQL_LONG:
            return Read<ISC_LONG>(data);
        case SQL_INT64:
            return Read<ISC_INT64>(data);
        case SqlInt128:
            return Int128Value();
        default:
            break;
        }
    }
    throw EIBError(QStringLiteral("Поле %1 не является целочисленным").arg(description.Name));
}

qint64 TField::Int128Value() const {
    Int128 value = 0;
    std::memcpy(&value, data.constData(), sizeof value);
    // Compared at full width, before the cast could cut off the upper half.
    if (value < std::numeric_limits<qint64>::min() || value > std::numeric_limits<qint64>::max())
        throw OutOfRange(description.Name, Decimal(value), 64);
    return static_cast<qint64>(value);
}

QByteArray TField::AsBytes() const {
    if (isNull)
        return {};
    switch (description.SqlType) {
    case SQL_TEXT:
        return data;
    case SQL_VARYING:
        // Drops only the length bytes; ResultRow has already cut the data to the text's real
        // length.
        return data.mid(sizeof(ISC_USHORT));
    case SQL_BLOB:
        // A QPointer turns null when its object is destroyed, so a field that outlived its query's
        // connection or transaction ends in an error, not in a dangling pointer.
        if (!blobs.Database || !blobs.Transaction || !blobs.Database->Connected() ||
            !blobs.Transaction->InTransaction())
            throw EIBError(
                QStringLiteral("Поле %1: запрос закрыт, BLOB не прочитать").arg(description.Name));
        return BlobContent::Read(*blobs.Database, *blobs.Transaction, data);
    default:
        throw EIBError(QStringLiteral("Поле %1 не является текстом").arg(description.Name));
    }
}

QString TField::AsString() const {
    const bool textBlob = description.SqlType == SQL_BLOB && description.SubType == isc_blob_text;
    if (description.SqlType != SQL_TEXT && description.SqlType != SQL_VARYING && !textBlob)
        throw EIBError(QStringLiteral("Поле %1 не является текстом").arg(description.Name));
    // Type and character set are checked before AsBytes looks at NULL, so an unsupported column
    // raises even when its value is NULL.
    if (std::find(Utf8Readable.begin(), Utf8Readable.end(), CharacterSet()) == Utf8Readable.end())
        throw EIBError(QStringLiteral("Текст поля %1 в кодировке с номером %2 не прочитать")
                           .arg(description.Name)
                           .arg(CharacterSet()));
    QString text = QString::fromUtf8(AsBytes());
    if (description.SqlType == SQL_TEXT) {
        // Padding can't be told from spaces that were stored, so both go: "ab   " reads as "ab".
        // VARCHAR and blob text keep theirs.
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
    }
    return text;
}

// A text column keeps its character set in the subtype's low byte, a blob in its scale.
int TField::CharacterSet() const {
    // A subtype of 260 gives 260 & 0xFF = 4, which is among the readable sets.
    return (description.SqlType == SQL_BLOB ? description.Scale : description.SubType) & 0xFF;
}
