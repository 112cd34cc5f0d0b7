#pragma once

#include <QByteArray>
#include <cstddef>
#include <ibase.h>
#include <optional>
#include <vector>

class TIBDatabase;
class TIBTransaction;

// The input side of a prepared statement: the descriptor the client library describes its
// parameters into, and the value each one runs with. A value carries its own type, which may
// differ from the one described: the engine converts it to the parameter's. Every parameter is
// NULL until it is given a value.
class ParameterRow {
public:
    // A value as the client library reads it: its type without the nullable bit, scale,
    // subtype, length and bytes (for a VARCHAR its two length bytes and its text, which Set
    // pads to the length, as the library copies the whole of it).
    struct Value {
        int SqlType = 0;
        int Scale = 0;
        int SubType = 0;
        int Length = 0;
        QByteArray Data;
    };

    ParameterRow();

    XSQLDA* Descriptor() { return reinterpret_cast<XSQLDA*>(descriptor.data()); }
    int Count() const { return reinterpret_cast<const XSQLDA*>(descriptor.data())->sqld; }

    // Grows the descriptor to the number of parameters described; true when it grew and so has
    // to be described again.
    bool FitParameters();
    // Once described: every parameter NULL, of the type described.
    void Reset();

    // Raise EIBError for an index outside the parameters.
    void Set(int index, Value value);
    void SetNull(int index);
    // A blob holding `content`, written when the statement runs next (and anew each time it
    // runs), of the blob subtype and character set given.
    void SetBlob(int index, QByteArray content, int subType, int characterSet);

    // Writes the blobs the values call for, in the statement's transaction, just before it runs.
    void WriteBlobs(TIBDatabase& database, TIBTransaction& transaction);

private:
    XSQLVAR& Variable(int index);
    void Point(int index);

    std::vector<std::max_align_t> descriptor;
    std::vector<QByteArray> values;
    std::vector<ISC_SHORT> nullIndicators;
    // The content of each blob parameter, with its subtype and character set.
    struct PendingBlob {
        QByteArray Content;
        int SubType = 0;
        int CharacterSet = 0;
    };
    std::vector<std::optional<PendingBlob>> blobs;
};
