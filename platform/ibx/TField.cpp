#include "platform/ibx/TField.h"

#include "platform/ibx/EIBError.h"

#include <cstring>
#include <ibase.h>
#include <limits>

namespace {

// Firebird 4's 128-bit integer, which the Firebird 3 header does not name; its bytes are the
// compiler's own 128-bit integer.
constexpr int SqlInt128 = 32752;
__extension__ using Int128 = __int128;

template <class Integer> qint64 Read(const QByteArray& data) {
    Integer value{};
    std::memcpy(&value, data.constData(), sizeof value);
    return value;
}

// The engine counts days from 17 November 1858, Julian day 2400001; a timestamp starts with
// its date.
QDate FromEngineDays(qint64 days) {
    constexpr qint64 FirstEngineJulianDay = 2400001;
    return QDate::fromJulianDay(days + FirstEngineJulianDay);
}

EIBError OutOfRange(const QString& name, const QString& value, int bits) {
    return EIBError(QStringLiteral("Значение %1 поля %2 не умещается в %3-битное целое")
                        .arg(value, name)
                        .arg(bits));
}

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

TField::TField(QString name, int sqlType, int scale, QByteArray data, bool isNull)
    : name(std::move(name)), sqlType(sqlType), scale(scale), data(std::move(data)), isNull(isNull) {
}

int TField::AsInteger() const {
    const qint64 value = AsLargeInt();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw OutOfRange(name, QString::number(value), 32);
    return static_cast<int>(value);
}

QDate TField::AsDate() const {
    if (isNull)
        return {};
    if (sqlType == SQL_TYPE_DATE || sqlType == SQL_TIMESTAMP)
        return FromEngineDays(Read<ISC_DATE>(data));
    throw EIBError(QStringLiteral("Поле %1 не является датой").arg(name));
}

QString TField::AsString() const {
    if (isNull)
        return {};
    if (sqlType == SQL_TEXT)
        return QString::fromUtf8(data).trimmed();
    if (sqlType == SQL_VARYING && data.size() >= static_cast<qsizetype>(sizeof(ISC_USHORT))) {
        const auto length = static_cast<qsizetype>(Read<ISC_USHORT>(data));
        return QString::fromUtf8(data.mid(sizeof(ISC_USHORT), length));
    }
    throw EIBError(QStringLiteral("Поле %1 не является строкой").arg(name));
}

qint64 TField::AsLargeInt() const {
    return isNull ? 0 : IntegerValue();
}

qint64 TField::IntegerValue() const {
    if (scale == 0) {
        switch (sqlType) {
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
    throw EIBError(QStringLiteral("Поле %1 не является целочисленным").arg(name));
}

qint64 TField::Int128Value() const {
    Int128 value = 0;
    std::memcpy(&value, data.constData(), sizeof value);
    if (value < std::numeric_limits<qint64>::min() || value > std::numeric_limits<qint64>::max())
        throw OutOfRange(name, Decimal(value), 64);
    return static_cast<qint64>(value);
}
