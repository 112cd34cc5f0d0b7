#include "purge/ArchiveReader.h"

#include "platform/ibx/EIBError.h"
#include "purge/ConnectDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>

namespace {

constexpr std::array<PurgedTable, 3> Tables{PurgedTable::PaySums, PurgedTable::Items,
                                            PurgedTable::Transfers};

QString ColumnsOf(const std::vector<HostColumn>& columns) {
    QStringList names;
    for (const HostColumn& column : columns)
        names << column.Identifier();
    return names.join(QStringLiteral(", "));
}

// The items whose PARENT_ID names another item of the archive, each with its parent: by a
// hash join, as the archive keeps no index; none where a deletion made it, which takes no item
// that has children.
const QString ChildrenQuery = QStringLiteral(
    "select c.ID as CHILD, c.PARENT_ID as PARENT from RPO c join (select ID from RPO) p on p.ID "
    "= c.PARENT_ID");

QString NotAnArchive(const QString& path) {
    return QStringLiteral("Файл %1 — не архив удалённых записей этой программы.").arg(path);
}

} // namespace

ArchiveReader::ArchiveReader(const QString& path)
    : path(QDir::cleanPath(QFileInfo(path).absoluteFilePath())) {
    JoinComponents(database, transaction, query, {"concurrency", "read", "nowait"});
    Open();
    ReadRecord();
    columns = HostColumns::Read(query);
    for (const PurgedTable table : Tables) {
        query.Close();
        query.SQL.Clear();
        query.SQL.Add(QStringLiteral("select count(*) as N from ") + HostColumns::TableName(table));
        query.OpenSingleton();
        counts.at(static_cast<std::size_t>(table)) =
            query.FieldByName(QStringLiteral("N")).AsLargeInt();
    }
    query.Close();
}

// A path with a colon would reach a server; the file is opened where it is, by the embedded
// engine, as it was made.
void ArchiveReader::Open() {
    if (path.contains(QLatin1Char(':')))
        throw Exception(NotAnArchive(path) +
                        QStringLiteral(" Архив открывается по пути без двоеточия."));
    if (!QFileInfo(path).isFile())
        throw Exception(QStringLiteral("Архива %1 нет.").arg(path));
    database.DatabaseName = path;
    database.Params.Add(QStringLiteral("user_name=SYSDBA"));
    try {
        database.SetConnected(true);
    } catch (const EIBError& error) {
        throw Exception(NotAnArchive(path) + QStringLiteral("\n\n") + error.Message);
    }
}

void ArchiveReader::ReadRecord() {
    query.SQL.Add(QStringLiteral("select FORMAT_VERSION, DELETED_AT, HOST_DATABASE, HOST_LOGIN, "
                                 "SYSTEM_ACCOUNT, FIRST_DAY, LAST_DAY, ITEMS, PAYSUMS, TRANSFERS "
                                 "from ARCHIVED_DELETION"));
    try {
        query.OpenSingleton();
    } catch (const EIBError& error) {
        throw Exception(NotAnArchive(path) + QStringLiteral("\n\n") + error.Message);
    }
    const qint64 format = query.FieldByName(QStringLiteral("FORMAT_VERSION")).AsLargeInt();
    if (format != DeletionArchive::FormatVersion)
        throw Exception(
            NotAnArchive(path) +
            QStringLiteral(" Его формат %1 этой версии программы не знаком.").arg(format));
    record.When = query.FieldByName(QStringLiteral("DELETED_AT")).AsDateTime();
    record.Database = query.FieldByName(QStringLiteral("HOST_DATABASE")).AsString();
    record.Login = query.FieldByName(QStringLiteral("HOST_LOGIN")).AsString();
    account = query.FieldByName(QStringLiteral("SYSTEM_ACCOUNT")).AsString();
    record.First = query.FieldByName(QStringLiteral("FIRST_DAY")).AsDate();
    record.Last = query.FieldByName(QStringLiteral("LAST_DAY")).AsDate();
    record.Items = query.FieldByName(QStringLiteral("ITEMS")).AsLargeInt();
    record.PaySums = query.FieldByName(QStringLiteral("PAYSUMS")).AsLargeInt();
    record.Transfers = query.FieldByName(QStringLiteral("TRANSFERS")).AsLargeInt();
    query.Close();
}

// One read of the table for each level of parents the archive holds, the items of that level
// taken: a single read where no archived item is another's parent.
void ArchiveReader::Walk(PurgedTable table, const std::function<void(const TIBQuery& row)>& each) {
    const std::map<qint64, int> depths =
        table == PurgedTable::Items ? ChildDepths() : std::map<qint64, int>();
    int deepest = 0;
    for (const auto& [child, depth] : depths)
        deepest = std::max(deepest, depth);
    const int key = columns.IndexOf(table, QStringLiteral("ID"));
    for (int level = 0; level <= deepest; ++level) {
        query.Close();
        query.SQL.Clear();
        query.SQL.Add(QStringLiteral("select ") + ColumnsOf(columns.Of(table)) +
                      QStringLiteral(" from ") + HostColumns::TableName(table) +
                      QStringLiteral(" order by ID"));
        for (query.Open(); !query.Eof(); query.Next()) {
            const auto found = depths.find(query.Fields(key).AsLargeInt());
            if ((found == depths.end() ? 0 : found->second) == level)
                each(query);
        }
    }
    query.Close();
}

// How many archived parents stand above each archived child; a circle of parents, which no
// order could put back, is refused.
std::map<qint64, int> ArchiveReader::ChildDepths() {
    std::map<qint64, qint64> parents;
    query.Close();
    query.SQL.Clear();
    query.SQL.Add(ChildrenQuery);
    for (query.Open(); !query.Eof(); query.Next())
        parents.emplace(query.FieldByName(QStringLiteral("CHILD")).AsLargeInt(),
                        query.FieldByName(QStringLiteral("PARENT")).AsLargeInt());
    query.Close();
    std::map<qint64, int> depths;
    for (const auto& [child, parent] : parents) {
        int depth = 1;
        for (auto above = parents.find(parent); above != parents.end();
             above = parents.find(above->second)) {
            if (++depth > static_cast<int>(parents.size()))
                throw Exception(QStringLiteral("В архиве %1 РПО ссылаются друг на друга по кругу "
                                               "(PARENT_ID, РПО %2): по порядку их не "
                                               "восстановить.")
                                    .arg(path)
                                    .arg(child));
        }
        depths.emplace(child, depth);
    }
    return depths;
}
