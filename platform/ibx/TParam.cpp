/*
 * Converts Qt values to the engine's binary forms and stores them in the parameter row, each with
 * its SQL type, scale, subtype and length. Assign copies a field's description and data instead,
 * so no conversion happens here.
 */
#include "platform/ibx/TParam.h"

#include "platform/ibx/EIBError.h"
#include "platform/ibx/ParameterRow.h"
#include "platform/ibx/TField.h"

#include <ibase.h>
#include <limits>

namespace {

// UTF8, as Firebird numbers its character sets.
constexpr int Utf8 = 4;

// Copies the value's memory in the machine's own byte order, so the result does not depend on the
// value's lifetime.
template <class Number> QByteArray Bytes(const Number& value) {
    return {reinterpret_cast<const char*>(&value), sizeof value};
}

// The engine counts days from 17 November 1858, Julian day 2400001.
ISC_DATE EngineDays(const QDate& date) {
    constexpr qint64 FirstEngineJulianDay = 2400001;
    // 17 November 1858 gives 0 and 1 January 1970, Julian day 2440588, gives 40587; earlier dates
    // come out negative.
    return static_cast<ISC_DATE>(date.toJulianDay() - FirstEngineJulianDay);
}

} // namespace

void TParam::SetNull() {
    row.SetNull(index);
}

void TParam::SetLargeInt(qint64 value) {
    row.Set(index, {SQL_INT64, 0, 0, sizeof(ISC_INT64), Bytes(static_cast<ISC_INT64>(value))});
}

void TParam::SetDate(const QDate& date) {
    row.Set(index, {SQL_TYPE_DATE, 0, 0, sizeof(ISC_DATE), Bytes(EngineDays(date))});
}

void TParam::SetDateTime(const QDateTime& moment) {
    // 10 units to the millisecond: 12:00:00.500 is 43200500 ms and becomes 432005000.
    constexpr ISC_TIME UnitsPerMillisecond = ISC_TIME_SECONDS_PRECISION / 1000;
    const ISC_TIMESTAMP stamp{EngineDays(moment.date()),
                              static_cast<ISC_TIME>(moment.time().msecsSinceStartOfDay()) *
                                  UnitsPerMillisecond};
    row.Set(index, {SQL_TIMESTAMP, 0, 0, sizeof stamp, Bytes(stamp)});
}

void TParam::SetString(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // The 2 bytes kept back are for the length prefix, which leaves 32765 bytes of UTF-8 text.
    if (bytes.size() > std::numeric_limits<ISC_SHORT>::max() - 2)
        throw EIBError(
            QStringLiteral("Слишком длинный текст параметра: %1 байт").arg(bytes.size()));
    // The declared length leaves out the prefix that the data carries: a 4-byte text has length 4
    // and 6 bytes of data.
    row.Set(index, {SQL_VARYING, 0, Utf8, static_cast<int>(bytes.size()),
                    Bytes(static_cast<ISC_USHORT>(bytes.size())) + bytes});
}

void TParam::Assign(const TField& field) {
    const TField::Description& column = field.Column();
    if (field.IsNull()) {
        // The type is set before the NULL, so the parameter is described as the field is even
        // without a value.
        row.Set(index, {column.SqlType, column.Scale, column.SubType, column.Length, {}});
        row.SetNull(index);
        return;
    }
    if (column.SqlType == SQL_BLOB) {
        // The content is passed on, not the column's raw data, which for a blob is only its id.
        row.SetBlob(index, field.AsBytes(), column.SubType, column.Scale);
        return;
    }
    row.Set(index, {column.SqlType, column.Scale, column.SubType, column.Length, field.Data()});
}
