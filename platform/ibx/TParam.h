#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

class ParameterRow;
class TField;

// One parameter of a prepared query, given its value before the query runs; the value stays
// for every later run until it is given another.
class TParam {
public:
    TParam(ParameterRow& row, int index) : row(row), index(index) {}

    void SetNull();
    void SetLargeInt(qint64 value);
    void SetDate(const QDate& date);
    // To the ten-thousandth of a second the engine keeps, as it stands (no time zone).
    void SetDateTime(const QDateTime& moment);
    // Sent as UTF-8 text, which the engine converts to the parameter's character set.
    void SetString(const QString& text);
    // The field's value with its own type, NULL included, a blob's content included: the
    // engine takes it as it is where the parameter's type is the field's, and converts it
    // otherwise.
    void Assign(const TField& field);

private:
    ParameterRow& row;
    const int index;
};
