/*
 * Lays out the memory one row is fetched into and copies single columns out of it. After a prepare
 * FitColumns makes room for the descriptions, and once those are complete BindBuffers gives each
 * column its bytes and its indicator. Field reads what the last fetch left there, and FieldByName
 * finds the index and goes through Field.
 */
#include "platform/ibx/ResultRow.h"

#include "platform/ibx/EIBError.h"

namespace {

constexpr std::size_t Slots(std::size_t bytes) {
    return (bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
}

QString ColumnName(const XSQLVAR& column) {
    return QString::fromUtf8(column.aliasname, column.aliasname_length);
}

} // namespace

ResultRow::ResultRow(TField::BlobSource blobs) : blobs(std::move(blobs)) {
    Allocate(1);
}

void ResultRow::Allocate(int columns) {
    // Old descriptions and buffer pointers are lost here, so describing and BindBuffers have to
    // follow.
    descriptor.assign(Slots(XSQLDA_LENGTH(columns)), std::max_align_t{});
    XSQLDA* da = Descriptor();
    da->version = SQLDA_VERSION1;
    da->sqln = static_cast<ISC_SHORT>(columns);
}

bool ResultRow::FitColumns() {
    const int columns = ColumnCount();
    if (columns <= Descriptor()->sqln)
        return false;
    Allocate(columns);
    return true;
}

void ResultRow::BindBuffers() {
    XSQLDA* da = Descriptor();
    // Offsets come first, as pointers can be set only once the buffer has its final size. With
    // 32-byte units, columns of 4 and 40 bytes start at 0 and 32 and take 96 in all.
    std::vector<std::size_t> offsets;
    std::size_t size = 0;
    for (int i = 0; i < da->sqld; ++i) {
        offsets.push_back(size);
        // A VARCHAR's buffer holds its two length bytes in front of the text.
        size += Slots(da->sqlvar[i].sqllen + sizeof(ISC_SHORT)) * sizeof(std::max_align_t);
    }
    buffer.assign(Slots(size), std::max_align_t{});
    nullIndicators.assign(da->sqld, 0);
    auto* bytes = reinterpret_cast<ISC_SCHAR*>(buffer.data());
    for (int i = 0; i < da->sqld; ++i) {
        da->sqlvar[i].sqldata = bytes + offsets[i];
        da->sqlvar[i].sqlind = &nullIndicators[i];
    }
}

TField ResultRow::FieldByName(const QString& name) const {
    const XSQLDA* da = Descriptor();
    for (int i = 0; i < da->sqld; ++i) {
        // Where two columns share a name, the first one wins.
        if (ColumnName(da->sqlvar[i]).compare(name, Qt::CaseInsensitive) == 0)
            return Field(i);
    }
    throw EIBError(QStringLiteral("Поле %1 не найдено").arg(name));
}

TField ResultRow::Field(int index) const {
    const XSQLDA* da = Descriptor();
    if (index < 0 || index >= da->sqld)
        throw EIBError(QStringLiteral("Нет поля с номером %1").arg(index));
    const XSQLVAR& column = da->sqlvar[index];
    const int type = column.sqltype & ~1;
    // hasRow is tested first, so the indicators are not read before a row has been fetched.
    const bool isNull = !hasRow || nullIndicators[index] < 0;
    // A VARCHAR holds its length in front of its text, and only so much of the buffer is its.
    qsizetype size = column.sqllen;
    // Three characters in a VARCHAR of 20 give 2 + 3 = 5 bytes, leaving out what an earlier row
    // left behind.
    if (type == SQL_VARYING && !isNull)
        size = static_cast<qsizetype>(sizeof(ISC_USHORT)) +
               *reinterpret_cast<const ISC_USHORT*>(column.sqldata);
    return TField({ColumnName(column), type, column.sqlscale, column.sqlsubtype, column.sqllen},
                  QByteArray(column.sqldata, isNull ? 0 : size), isNull, blobs);
}
