#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

// One column's value in the current row of a query, copied out of the fetch buffer.
class TField {
public:
    // `sqlType` is the column's XSQLVAR type with the nullable bit cleared; `data` holds the
    // column's bytes as the client library wrote them.
    TField(QString name, int sqlType, int scale, QByteArray data, bool isNull);

    // The value of an integer column without scale (SMALLINT, INTEGER, BIGINT, and INT128, which
    // a Firebird 4 client hands out for the sums of BIGINT columns); NULL reads 0. A value
    // outside the 32-bit range, or a column of another type, raises EIBError.
    int AsInteger() const;
    // The date of a DATE or TIMESTAMP column, its time of day dropped; NULL reads as the null
    // QDate. A column of another type raises EIBError.
    QDate AsDate() const;
    // The same in 64 bits.
    qint64 AsLargeInt() const;
    // The text of a CHAR or VARCHAR column, read as UTF-8, which is how the engine hands out the
    // system tables' names to a connection of no character set; a CHAR's trailing blanks
    // dropped. NULL reads as the null string; a column of another type raises EIBError.
    QString AsString() const;

private:
    qint64 IntegerValue() const;
    qint64 Int128Value() const;

    QString name;
    int sqlType;
    int scale;
    QByteArray data;
    bool isNull;
};
