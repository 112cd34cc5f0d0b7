#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QString>

class TIBDatabase;
class TIBTransaction;

// One column's value in the current row of a query, copied out of the fetch buffer.
class TField {
public:
    // The column as the client library described it: its type with the nullable bit cleared,
    // its scale, subtype and length. For text the subtype is the character set's id; for a
    // blob the subtype is the blob's and the scale the character set's.
    struct Description {
        QString Name;
        int SqlType = 0;
        int Scale = 0;
        int SubType = 0;
        int Length = 0;
    };
    // Where a blob column's content is read: the query's connection and transaction, read
    // while both are open.
    struct BlobSource {
        QPointer<TIBDatabase> Database;
        QPointer<TIBTransaction> Transaction;
    };

    // `data` holds the column's bytes as the client library wrote them (for a VARCHAR its two
    // length bytes and its text).
    TField(Description description, QByteArray data, bool isNull, BlobSource blobs = {});

    const Description& Column() const { return description; }
    bool IsNull() const { return isNull; }
    const QByteArray& Data() const { return data; }

    // The value of an integer column without scale (SMALLINT, INTEGER, BIGINT, and INT128, which
    // a Firebird 4 client hands out for the sums of BIGINT columns); NULL reads 0. A value
    // outside the 32-bit range, or a column of another type, raises EIBError.
    int AsInteger() const;
    // The date of a DATE or TIMESTAMP column, its time of day dropped; NULL reads as the null
    // QDate. A column of another type raises EIBError.
    QDate AsDate() const;
    // The same in 64 bits.
    qint64 AsLargeInt() const;
    // The moment of a TIMESTAMP column to the millisecond, as it stands (no time zone), or a
    // DATE's midnight; NULL reads as the null QDateTime. Another type raises EIBError.
    QDateTime AsDateTime() const;
    // The bytes of a CHAR (its padding included), VARCHAR or blob column as the database keeps
    // them, text in the column's own character set; NULL reads empty. A column of another
    // type raises EIBError, and so does a blob whose query is no longer open.
    QByteArray AsBytes() const;
    // The text of a CHAR (without its padding), VARCHAR or text blob column whose character set
    // is UTF8, UNICODE_FSS (the system tables'), ASCII or NONE (a literal's on a connection
    // without a character set, which sends its statements as UTF-8); NULL reads empty. Other
    // character sets and types raise EIBError.
    QString AsString() const;

private:
    qint64 IntegerValue() const;
    qint64 Int128Value() const;
    int CharacterSet() const;

    Description description;
    QByteArray data;
    bool isNull;
    BlobSource blobs;
};
