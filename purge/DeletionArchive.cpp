#include "purge/DeletionArchive.h"

#include "platform/ibx/EIBError.h"
#include "purge/ConnectDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace {

constexpr std::array<PurgedTable, 3> Tables{PurgedTable::PaySums, PurgedTable::Items,
                                            PurgedTable::Transfers};

const QString RecordTable = QStringLiteral("ARCHIVED_DELETION");

QString AbsolutePath(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString SystemAccount() {
    passwd entry{};
    passwd* account = nullptr;
    std::array<char, 4096> buffer{};
    getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &account);
    return account ? QString::fromLocal8Bit(account->pw_name) : QString::number(geteuid());
}

// What stands in the way, by the system's error number the engine or the system gave.
QString Obstacle(int error, const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    switch (error) {
    case EEXIST:
        return QStringLiteral("Архив удаляемых записей не записан: файл %1 уже есть, а "
                              "архив никогда не пишется поверх файла.\nУкажите для архива "
                              "другой файл.")
            .arg(path);
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("Архив удаляемых записей не записан: нет прав на запись в папку "
                              "%1.\nУкажите для архива папку, в которую можно писать.")
            .arg(folder);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return QStringLiteral("Архив удаляемых записей не записан: на диске не хватило места "
                              "(папка %1).\nОсвободите место или укажите для архива другой "
                              "диск.")
            .arg(folder);
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("Архив удаляемых записей не записан: папки %1 нет.\nУкажите для "
                              "архива существующую папку.")
            .arg(folder);
    default:
        break;
    }
    return QStringLiteral("Архив удаляемых записей не записан (%1).").arg(path);
}

// The system's error the engine's failure carries, found in its text where its status vector
// names none (Firebird 4 tells "File exists" only in words).
int SystemError(const Exception& error) {
    if (const auto* failure = dynamic_cast<const EIBError*>(&error); failure && failure->OsError)
        return failure->OsError;
    for (const int known : {EEXIST, EACCES, EPERM, EROFS, ENOSPC, EDQUOT, EFBIG, ENOENT, ENOTDIR})
        if (error.Message.contains(QString::fromLocal8Bit(std::strerror(known))))
            return known;
    return 0;
}

void SyncFile(const QString& path, int flags) {
    const int file = open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    const bool synced = file >= 0 && fsync(file) == 0;
    const int error = errno;
    if (file >= 0)
        close(file);
    if (!synced)
        throw Exception(
            QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
}

QString ColumnList(const std::vector<HostColumn>& columns) {
    QStringList names;
    for (const HostColumn& column : columns)
        names << column.Identifier();
    return names.join(QStringLiteral(", "));
}

} // namespace

DeletionArchive::DeletionArchive(const QString& path, HostColumns columns)
    : path(AbsolutePath(path)), columns(std::move(columns)) {
    // No undo log, which costs a tenth of the archive's time: an archive that is not committed
    // goes whole.
    JoinComponents(database, transaction, statement,
                   {"concurrency", "write", "nowait", "no_auto_undo"});
    RefuseUnfitPath();
    try {
        Create();
        CreateTables();
    } catch (const Exception& error) {
        Close();
        Fail(error);
    }
}

DeletionArchive::~DeletionArchive() {
    Close();
}

// Refused before the engine is asked, for a plain message; the engine refuses an existing
// file again should it come into being meanwhile.
void DeletionArchive::RefuseUnfitPath() const {
    if (path.contains(QLatin1Char(':')))
        throw Exception(QStringLiteral("Архив удаляемых записей не записан: в пути %1 есть "
                                       "двоеточие, а такой путь клиент Firebird читает как "
                                       "сервер и путь на нём.\nУкажите для архива путь без "
                                       "двоеточия.")
                            .arg(path));
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        throw Exception(Obstacle(EEXIST, path));
}

void DeletionArchive::Create() {
    database.DatabaseName = path;
    // The embedded engine trusts the name; a tool that reads the archive opens it so.
    database.Params.Add(QStringLiteral("user_name=SYSDBA"));
    database.CreateDatabase();
    created = true;
}

// The tables take the rows as the host keeps them: no keys, no references, no indexes, so
// that nothing checks or sorts a row on its way in.
void DeletionArchive::CreateTables() {
    for (const PurgedTable table : Tables) {
        QStringList declarations;
        for (const HostColumn& column : columns.Of(table))
            declarations << column.Identifier() + QLatin1Char(' ') + column.Declaration();
        Statement(QStringLiteral("create table ") + HostColumns::TableName(table) +
                  QStringLiteral(" (") + declarations.join(QStringLiteral(", ")) + QLatin1Char(')'))
            .ExecSQL();
    }
    Statement(QStringLiteral("create table %1 (FORMAT_VERSION integer not null, DELETED_AT "
                             "timestamp not null, HOST_DATABASE varchar(4000) character set UTF8, "
                             "HOST_LOGIN varchar(255) character set UTF8, SYSTEM_ACCOUNT "
                             "varchar(255) character set UTF8, FIRST_DAY date, LAST_DAY date, "
                             "ITEMS bigint, PAYSUMS bigint, TRANSFERS bigint)")
                  .arg(RecordTable))
        .ExecSQL();
    transaction.Commit();
    for (const PurgedTable table : Tables) {
        const std::vector<HostColumn>& of = columns.Of(table);
        QStringList marks;
        for (std::size_t i = 0; i < of.size(); ++i)
            marks << QStringLiteral("?");
        auto& insert = inserts.at(static_cast<std::size_t>(table));
        insert = std::make_unique<TIBQuery>(nullptr);
        insert->Database = &database;
        insert->Transaction = &transaction;
        insert->SQL.Add(QStringLiteral("insert into ") + HostColumns::TableName(table) +
                        QStringLiteral(" (") + ColumnList(of) + QStringLiteral(") values (") +
                        marks.join(QStringLiteral(", ")) + QLatin1Char(')'));
        insert->Prepare();
    }
}

TIBQuery& DeletionArchive::Statement(const QString& sql) {
    statement.Close();
    statement.SQL.Clear();
    statement.SQL.Add(sql);
    return statement;
}

void DeletionArchive::Add(PurgedTable table, const std::vector<TField>& values) {
    try {
        TIBQuery& insert = *inserts.at(static_cast<std::size_t>(table));
        for (int column = 0; column < static_cast<int>(values.size()); ++column)
            insert.Params(column).Assign(values[column]);
        insert.ExecSQL();
    } catch (const Exception& error) {
        Fail(error);
    }
    ++rows;
}

// One call per ID, which answers how many rows went.
void DeletionArchive::Forget(PurgedTable table, const std::vector<qint64>& ids) {
    const QString name = HostColumns::TableName(table);
    QString deletes =
        QStringLiteral("delete from %1 where ID = :FORGOTTEN; GONE = row_count;").arg(name);
    if (table == PurgedTable::Items)
        deletes += QStringLiteral(" delete from RPOPAYSUM_VALUES where RPOID = :FORGOTTEN; GONE = "
                                  "GONE + row_count;");
    try {
        TIBQuery& forget = Statement(QStringLiteral("execute block (FORGOTTEN type of column "
                                                    "%1.ID = ?) returns (GONE integer) as begin "
                                                    "%2 suspend; end")
                                         .arg(name, deletes));
        for (const qint64 id : ids) {
            forget.Params(0).SetLargeInt(id);
            forget.OpenSingleton();
            rows -= forget.FieldByName(QStringLiteral("GONE")).AsLargeInt();
        }
        statement.Close();
    } catch (const Exception& error) {
        Fail(error);
    }
}

void DeletionArchive::Complete(const DeletionRecord& record) {
    try {
        TIBQuery& insert =
            Statement(QStringLiteral("insert into %1 values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                          .arg(RecordTable));
        insert.Params(0).SetLargeInt(FormatVersion);
        insert.Params(1).SetDateTime(record.When);
        insert.Params(2).SetString(record.Database);
        insert.Params(3).SetString(record.Login);
        insert.Params(4).SetString(SystemAccount());
        insert.Params(5).SetDate(record.First);
        insert.Params(6).SetDate(record.Last);
        insert.Params(7).SetLargeInt(record.Items);
        insert.Params(8).SetLargeInt(record.PaySums);
        insert.Params(9).SetLargeInt(record.Transfers);
        insert.ExecSQL();
        statement.Close();
        for (auto& each : inserts)
            each->Close();
        transaction.Commit();
        database.SetConnected(false);
        SyncFile(path, O_RDONLY);
        SyncFile(QFileInfo(path).absolutePath(), O_RDONLY | O_DIRECTORY);
    } catch (const Exception& error) {
        Fail(error);
    }
    completed = true;
}

void DeletionArchive::Withdraw() {
    if (completed)
        QFile::remove(path);
}

// Dropped by the engine where it still can, else removed: either way only the file made here.
void DeletionArchive::Close() noexcept {
    for (auto& each : inserts)
        if (each)
            each->CloseSilently();
    statement.CloseSilently();
    if (completed || !created)
        return;
    if (database.Connected()) {
        try {
            database.DropDatabase();
        } catch (const Exception&) {
            try {
                database.SetConnected(false);
            } catch (const Exception&) {
                // The connection is given up all the same.
            }
        }
    }
    QFile::remove(path);
    created = false;
}

void DeletionArchive::Fail(const Exception& error) const {
    throw Exception(Obstacle(SystemError(error), path) + QStringLiteral("\n\n") + error.Message);
}

QString DeletionArchive::PathInFolder(const QString& folder, const QDateTime& when,
                                      const QDate& first, const QDate& last) {
    return QDir(folder).filePath(QStringLiteral("rpo-purge-%1_%2_%3.fdb")
                                     .arg(when.toString(QStringLiteral("yyyy-MM-dd-HHmmss")),
                                          first.toString(Qt::ISODate), last.toString(Qt::ISODate)));
}
