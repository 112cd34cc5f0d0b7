/*
 * Keeps what a statement's parameters point at: type, bytes, null indicator and pending blob
 * content, held in step by index. The descriptor is described first, again if FitParameters grew
 * it, and then Reset sizes the vectors that the setters write to. Set, SetNull and SetBlob finish
 * through Point, which aims the descriptor at the bytes held here. WriteBlobs comes last,
 * replacing the bytes of pending blobs with the ids of blobs just written.
 */
#include "platform/ibx/ParameterRow.h"

#include "platform/ibx/BlobContent.h"
#include "platform/ibx/EIBError.h"

namespace {

// Rounds up to whole units: if a unit is 32 bytes, 33 bytes take (33 + 31) / 32 = 2.
constexpr std::size_t Slots(std::size_t bytes) {
    return (bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
}

constexpr int BlobIdSize = sizeof(ISC_QUAD);

} // namespace

ParameterRow::ParameterRow() {
    descriptor.assign(Slots(XSQLDA_LENGTH(1)), std::max_align_t{});
    Descriptor()->version = SQLDA_VERSION1;
    Descriptor()->sqln = 1;
}

bool ParameterRow::FitParameters() {
    const int count = Count();
    if (count <= Descriptor()->sqln)
        return false;
    // This wipes the old description, so Count() reads 0 until the statement is described again.
    descriptor.assign(Slots(XSQLDA_LENGTH(count)), std::max_align_t{});
    Descriptor()->version = SQLDA_VERSION1;
    Descriptor()->sqln = static_cast<ISC_SHORT>(count);
    return true;
}

void ParameterRow::Reset() {
    const int count = Count();
    values.assign(count, QByteArray());
    // The descriptor points into this vector, so it keeps its size until the next Reset.
    nullIndicators.assign(count, 0);
    blobs.assign(count, std::nullopt);
    for (int index = 0; index < count; ++index)
        SetNull(index);
}

XSQLVAR& ParameterRow::Variable(int index) {
    if (index < 0 || index >= Count())
        throw EIBError(QStringLiteral("Нет параметра с номером %1").arg(index));
    return Descriptor()->sqlvar[index];
}

// The library only reads the values of parameters, and reads each within its length.
void ParameterRow::Point(int index) {
    XSQLVAR& variable = Variable(index);
    variable.sqldata = const_cast<ISC_SCHAR*>(values[index].constData());
    variable.sqlind = &nullIndicators[index];
}

// The library copies a value whole, as long as its type says, whatever a VARCHAR holds.
void ParameterRow::Set(int index, Value value) {
    XSQLVAR& variable = Variable(index);
    // A VARCHAR of length 10 holding 3 characters arrives as 5 bytes and is padded to 12.
    const qsizetype bytes =
        value.Length + (value.SqlType == SQL_VARYING ? qsizetype{sizeof(ISC_USHORT)} : 0);
    if (value.Data.size() < bytes)
        value.Data.resize(bytes, '\0');
    // The low bit marks the type nullable, so that the indicator counts.
    variable.sqltype = static_cast<ISC_SHORT>(value.SqlType | 1);
    variable.sqlscale = static_cast<ISC_SHORT>(value.Scale);
    variable.sqlsubtype = static_cast<ISC_SHORT>(value.SubType);
    variable.sqllen = static_cast<ISC_SHORT>(value.Length);
    values[index] = std::move(value.Data);
    nullIndicators[index] = 0;
    blobs[index].reset();
    Point(index);
}

// The buffer stays as long as the type says, should the library look at it.
void ParameterRow::SetNull(int index) {
    XSQLVAR& variable = Variable(index);
    variable.sqltype = static_cast<ISC_SHORT>(variable.sqltype | 1);
    values[index] = QByteArray(variable.sqllen + static_cast<int>(sizeof(ISC_USHORT)), '\0');
    nullIndicators[index] = -1;
    blobs[index].reset();
    Point(index);
}

void ParameterRow::SetBlob(int index, QByteArray content, int subType, int characterSet) {
    Set(index, {SQL_BLOB, characterSet, subType, BlobIdSize, QByteArray(BlobIdSize, '\0')});
    // Stored after Set, which clears the pending blob of this index.
    blobs[index] = PendingBlob{std::move(content), subType, characterSet};
}

void ParameterRow::WriteBlobs(TIBDatabase& database, TIBTransaction& transaction) {
    for (int index = 0; index < static_cast<int>(blobs.size()); ++index) {
        if (!blobs[index])
            continue;
        const PendingBlob& blob = *blobs[index];
        values[index] = BlobContent::Write(database, transaction, blob.Content, blob.SubType,
                                           blob.CharacterSet);
        // The id sits in a new array, so the old pointer no longer holds.
        Point(index);
    }
}
