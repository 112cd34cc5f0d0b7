#include "platform/ibx/TField.h"

#include "platform/ibx/EIBError.h"

#include <cstring>
#include <ibase.h>
#include <limits>

namespace {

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

} // namespace

TField::TField(QString name, int sqlType, int scale, QByteArray data, bool isNull)
    : name(std::move(name)), sqlType(sqlType), scale(scale), data(std::move(data)), isNull(isNull) {
}

int TField::AsInteger() const {
    if (isNull)
        return 0;
    const qint64 value = IntegerValue();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw EIBError(QStringLiteral("Значение %1 поля %2 не умещается в 32-битное целое")
                           .arg(value)
                           .arg(name));
    return static_cast<int>(value);
}

QDate TField::AsDate() const {
    if (isNull)
        return {};
    if (sqlType == SQL_TYPE_DATE || sqlType == SQL_TIMESTAMP)
        return FromEngineDays(Read<ISC_DATE>(data));
    throw EIBError(QStringLiteral("Поле %1 не является датой").arg(name));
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
        default:
            break;
        }
    }
    throw EIBError(QStringLiteral("Поле %1 не является целочисленным").arg(name));
}
