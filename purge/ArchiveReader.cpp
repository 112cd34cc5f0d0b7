#include "purge/ArchiveReader.h"

#include "platform/ibx/EIBError.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

constexpr std::array<PurgedTable, 3> Tables{PurgedTable::PaySums, PurgedTable::Items,
                                            PurgedTable::Transfers};

QString ColumnsOf(const std::vector<HostColumn>& columns, const QString& alias) {
    QStringList names;
    for (const HostColumn& column : columns)
        names << alias + column.Identifier();
    return names.join(QStringLiteral(", "));
}

// Parents before children: each item after the item its PARENT_ID names, where the archive
// holds that one, level by level from those whose parent it does not hold.
QString ItemsInOrder(const std::vector<HostColumn>& columns) {
    return QStringLiteral("with recursive LEVELS as (select r.ID, 0 as DEPTH from RPO r where "
                          "r.PARENT_ID is null or not exists (select 1 from RPO p where p.ID = "
                          "r.PARENT_ID) union all select c.ID, l.DEPTH + 1 from LEVELS l join "
                          "RPO c on c.PARENT_ID = l.ID) select ") +
           ColumnsOf(columns, QStringLiteral("r.")) +
           QStringLiteral(" from LEVELS l join RPO r on r.ID = l.ID order by l.DEPTH, r.ID");
}

QString NotAnArchive(const QString& path) {
    return QStringLiteral("Файл %1 — не архив удалённых записей этой программы.").arg(path);
}

} // namespace

ArchiveReader::ArchiveReader(const QString& path)
    : path(QDir::cleanPath(QFileInfo(path).absoluteFilePath())) {
    database.DefaultTransaction = &transaction;
    transaction.DefaultDatabase = &database;
    for (const char* option : {"concurrency", "read", "nowait"})
        transaction.Params.Add(QString::fromLatin1(option));
    query.Database = &database;
    query.Transaction = &transaction;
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

void ArchiveReader::Walk(PurgedTable table, const std::function<void(const TIBQuery& row)>& each) {
    const std::vector<HostColumn>& of = columns.Of(table);
    query.Close();
    query.SQL.Clear();
    query.SQL.Add(table == PurgedTable::Items
                      ? ItemsInOrder(of)
                      : QStringLiteral("select ") + ColumnsOf(of, QString()) +
                            QStringLiteral(" from ") + HostColumns::TableName(table) +
                            QStringLiteral(" order by ID"));
    qint64 walked = 0;
    for (query.Open(); !query.Eof(); query.Next()) {
        each(query);
        ++walked;
    }
    query.Close();
    if (walked != Count(table))
        throw Exception(QStringLiteral("В архиве %1 РПО ссылаются друг на друга по кругу "
                                       "(PARENT_ID): %2 из %3 не по порядку восстановить.")
                            .arg(path)
                            .arg(Count(table) - walked)
                            .arg(Count(table)));
}
