/*
 * Reads from the system tables what columns the three purged tables have, and words each as an SQL
 * name and type for a table of another database. Read runs one select, puts each row into its
 * table's list, tries its Declaration at once, and at the end checks that the needed columns are
 * there. Of and IndexOf then answer from those lists without the database. The numeric value of a
 * PurgedTable is the index of its list, so the values must stay within 0 to 2.
 */
#include "purge/HostColumns.h"

#include "platform/core/Exception.h"

#include <algorithm>

namespace {

// RDB$FIELD_TYPE as the engine numbers its types.
enum FieldType {
    SmallInt = 7,
    Integer = 8,
    Float = 10,
    DFloat = 11,
    Date = 12,
    Time = 13,
    Text = 14,
    BigInt = 16,
    Boolean = 23,
    DecFloat16 = 24,
    DecFloat34 = 25,
    Int128 = 26,
    Double = 27,
    TimeWithZone = 28,
    TimestampWithZone = 29,
    Timestamp = 35,
    Varying = 37,
    CString = 40,
    Blob = 261,
};

constexpr int TextBlob = 1;

// Ordered by table and by the columns' places, computed columns left out.
const QString ColumnsQuery = QStringLiteral(
    "select trim(rf.RDB$RELATION_NAME) as TABLE_NAME, trim(rf.RDB$FIELD_NAME) as COLUMN_NAME,"
    " f.RDB$FIELD_TYPE as FIELD_TYPE, coalesce(f.RDB$FIELD_SUB_TYPE, 0) as SUB_TYPE,"
    " coalesce(f.RDB$FIELD_SCALE, 0) as SCALE, coalesce(f.RDB$FIELD_PRECISION, 0) as DIGITS,"
    " coalesce(f.RDB$CHARACTER_LENGTH, f.RDB$FIELD_LENGTH / coalesce(cs.RDB$BYTES_PER_CHARACTER,"
    " 1)) as TEXT_LENGTH, trim(coalesce(cs.RDB$CHARACTER_SET_NAME, 'NONE')) as"
    " CHARACTER_SET, coalesce(f.RDB$DIMENSIONS, 0) as DIMENSIONS"
    " from RDB$RELATION_FIELDS rf join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE"
    " left join RDB$CHARACTER_SETS cs on cs.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID"
    " where rf.RDB$RELATION_NAME in ('RPOPAYSUM_VALUES', 'RPO', 'REMITTANCE')"
    " and f.RDB$COMPUTED_BLR is null"
    " order by rf.RDB$RELATION_NAME, rf.RDB$FIELD_POSITION");

constexpr std::array<PurgedTable, 3> Tables{PurgedTable::PaySums, PurgedTable::Items,
                                            PurgedTable::Transfers};

// The columns each table must have for the purge and the restore to work by.
QStringList ColumnsWorkedBy(PurgedTable table) {
    // With no default branch, a compiler that checks enum switches can point out an enumerator
    // left out here; Transfers leaves the switch and needs its ID alone.
    switch (table) {
    case PurgedTable::PaySums:
        return {QStringLiteral("ID"), QStringLiteral("RPOID")};
    case PurgedTable::Items:
        return {QStringLiteral("ID"), QStringLiteral("PARENT_ID")};
    case PurgedTable::Transfers:
        break;
    }
    return {QStringLiteral("ID")};
}

// An integer with a scale, or one the host declared as NUMERIC or DECIMAL; a precision the
// system tables do not tell is the type's own.
QString ExactNumber(const HostColumn& column, const char* integer, int digits) {
    // The system tables keep the scale as a negative power of ten, hence the minus below. A bigint
    // with subtype 1, precision 15 and scale -2 becomes numeric(15, 2); with precision 0 it
    // becomes numeric(18, 2).
    const int precision = column.Precision > 0 ? column.Precision : digits;
    if (column.SubType == 2)
        return QStringLiteral("decimal(%1, %2)").arg(precision).arg(-column.Scale);
    // A scale without a subtype still gives a numeric: declared as a plain integer, the column
    // would lose its decimal places.
    if (column.SubType == 1 || column.Scale != 0)
        return QStringLiteral("numeric(%1, %2)").arg(precision).arg(-column.Scale);
    return QString::fromLatin1(integer);
}

QString WithCharacterSet(const QString& type, const HostColumn& column) {
    // Written out even for NONE, since a column declared without a character set takes the default
    // of the database it is created in.
    return type + QStringLiteral(" character set ") + column.CharacterSet;
}

} // namespace

QString HostColumn::Identifier() const {
    QString quoted = Name;
    // A quote inside the name is doubled, so A"B becomes "A""B". The work is done on a copy
    // because replace changes the string in place.
    return QLatin1Char('"') + quoted.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QString HostColumn::Declaration() const {
    // The number passed with each integer type is the largest precision that a NUMERIC keeps in
    // that type, used where the column tells none.
    switch (Type) {
    case SmallInt:
        return ExactNumber(*this, "smallint", 4);
    case Integer:
        return ExactNumber(*this, "integer", 9);
    case BigInt:
        return ExactNumber(*this, "bigint", 18);
    case Int128:
        return ExactNumber(*this, "int128", 38);
    case Float:
        return QStringLiteral("float");
    case Double:
    case DFloat:
        return QStringLiteral("double precision");
    case DecFloat16:
        return QStringLiteral("decfloat(16)");
    case DecFloat34:
        return QStringLiteral("decfloat(34)");
    case Date:
        return QStringLiteral("date");
    case Time:
        return QStringLiteral("time");
    case Timestamp:
        return QStringLiteral("timestamp");
    case TimeWithZone:
        return QStringLiteral("time with time zone");
    case TimestampWithZone:
        return QStringLiteral("timestamp with time zone");
    case Boolean:
        return QStringLiteral("boolean");
    case Text:
        return WithCharacterSet(QStringLiteral("char(%1)").arg(CharacterLength), *this);
    case Varying:
    case CString:
        return WithCharacterSet(QStringLiteral("varchar(%1)").arg(CharacterLength), *this);
    case Blob:
        // Subtype 1 is text and needs its character set; another subtype is declared by its
        // number, such as blob sub_type 0 for plain binary.
        return SubType == TextBlob ? WithCharacterSet(QStringLiteral("blob sub_type text"), *this)
                                   : QStringLiteral("blob sub_type %1").arg(SubType);
    default:
        break;
    }
    // Reached for a type number the switch does not list. Read calls this method for each column
    // it keeps, so such a column makes the whole Read fail.
    throw Exception(
        QStringLiteral("Поле %1 хранит данные типа %2, которые архив сохранить не может.")
            .arg(Name)
            .arg(Type));
}

// These spellings must match both the system tables and the list in ColumnsQuery, because Read
// finds a row's table by comparing with them.
QString HostColumns::TableName(PurgedTable table) {
    switch (table) {
    case PurgedTable::PaySums:
        return QStringLiteral("RPOPAYSUM_VALUES");
    case PurgedTable::Items:
        return QStringLiteral("RPO");
    case PurgedTable::Transfers:
        break;
    }
    return QStringLiteral("REMITTANCE");
}

HostColumns HostColumns::Read(TIBQuery& query) {
    HostColumns columns;
    query.Close();
    query.SQL.Clear();
    query.SQL.Add(ColumnsQuery);
    for (query.Open(); !query.Eof(); query.Next()) {
        const QString table = query.FieldByName(QStringLiteral("TABLE_NAME")).AsString();
        const auto found = std::find_if(Tables.begin(), Tables.end(), [&table](PurgedTable each) {
            return TableName(each) == table;
        });
        if (found == Tables.end())
            continue;
        // The values follow the order of HostColumn's fields; five are plain integers, so a
        // swapped pair would still compile. TEXT_LENGTH is in characters: where only a byte length
        // is known, the query divides it, so 40 bytes at 4 per character give 10.
        HostColumn column{query.FieldByName(QStringLiteral("COLUMN_NAME")).AsString(),
                          query.FieldByName(QStringLiteral("FIELD_TYPE")).AsInteger(),
                          query.FieldByName(QStringLiteral("SUB_TYPE")).AsInteger(),
                          query.FieldByName(QStringLiteral("SCALE")).AsInteger(),
                          query.FieldByName(QStringLiteral("DIGITS")).AsInteger(),
                          query.FieldByName(QStringLiteral("TEXT_LENGTH")).AsInteger(),
                          query.FieldByName(QStringLiteral("CHARACTER_SET")).AsString()};
        // Checked apart from the type, since HostColumn carries no dimensions and Declaration
        // could not tell an array.
        if (query.FieldByName(QStringLiteral("DIMENSIONS")).AsInteger() > 0)
            throw Exception(QStringLiteral("Поле %1 таблицы %2 — массив, архив его сохранить "
                                           "не может.")
                                .arg(column.Name, table));
        // Refused here rather than once the deletion is under way.
        static_cast<void>(column.Declaration());
        // Appended in the order of the select, by field position, which is what makes IndexOf the
        // column's place in its table. The column is moved from, so its last use has to come
        // before this.
        columns.tables.at(static_cast<std::size_t>(*found)).push_back(std::move(column));
    }
    query.Close();
    for (const PurgedTable table : Tables) {
        for (const QString& needed : ColumnsWorkedBy(table)) {
            // A missing table simply has an empty list, so its ID is not found and the same
            // message covers both cases.
            if (columns.IndexOf(table, needed) < 0)
                throw Exception(QStringLiteral("В базе данных нет таблицы %1 или её поля %2: "
                                               "это не база данных ЖТЛ.")
                                    .arg(TableName(table), needed));
        }
    }
    return columns;
}

const std::vector<HostColumn>& HostColumns::Of(PurgedTable table) const {
    return tables.at(static_cast<std::size_t>(table));
}

// The comparison is exact, case included: a column created in quotes as "id" is not found as ID.
int HostColumns::IndexOf(PurgedTable table, const QString& column) const {
    const std::vector<HostColumn>& of = Of(table);
    const auto found = std::find_if(
        of.begin(), of.end(), [&column](const HostColumn& each) { return each.Name == column; });
    return found == of.end() ? -1 : static_cast<int>(found - of.begin());
}
