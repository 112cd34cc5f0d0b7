/*
 * Builds host databases for the archive tests, prints their rows as text that can be compared, and
 * runs a deletion with its archive. Select turns a table and the extras flag into one query, and
 * EveryRow and RowsWithIds join the printed results in the order of Tables, so the same rows give
 * equal strings. Columns has to keep step with ExtraColumns: with extras set, a database that
 * never ran that script is asked for columns it lacks. Run leaves its counts in the ArchivedPurge
 * it is called on.
 */
#include "tests/purge/ArchiveHost.h"

#include "platform/core/Clock.h"
#include "purge/AbandonedRunGuard.h"
#include "purge/ConnectDatabase.h"
#include "purge/DeletionArchive.h"
#include "purge/HostColumns.h"
#include "purge/RangePurge.h"
#include "tests/support/FirebirdFixture.h"

#include <QStringList>

namespace archivehost {

namespace {

// Columns grouped by how Select prints them: plain ones as they are, texts as bytes, blobs by
// length, hash and first bytes.
struct Table {
    const char* name;
    QStringList plain;
    QStringList texts;
    QStringList blobs;
};

Table Columns(PurgedTable table, bool extras) {
    switch (table) {
    case PurgedTable::Transfers:
        return {"REMITTANCE",
                extras ? QStringList{"ID", "REMITTANCEDATE", "AMOUNT", "RATE"}
                       : QStringList{"ID", "REMITTANCEDATE", "AMOUNT"},
                extras ? QStringList{"RECIPIENT", "SENDER"} : QStringList{"RECIPIENT"},
                extras ? QStringList{"MEMO"} : QStringList{}};
    case PurgedTable::Items:
        return {"RPO",
                extras
                    ? QStringList{"ID", "DOCDATE", "MASS", "PARENT_ID", "REMITTANCE_ID", "DECLARED"}
                    : QStringList{"ID", "DOCDATE", "MASS", "PARENT_ID", "REMITTANCE_ID"},
                extras ? QStringList{"BARCODE", "NOTE", "LABEL"} : QStringList{"BARCODE"},
                extras ? QStringList{"PHOTO"} : QStringList{}};
    // Leaves the switch for the return below it, which serves the payment sums.
    case PurgedTable::PaySums:
        break;
    }
    return {"RPOPAYSUM_VALUES",
            {"ID", "RPOID", "PAYSUMTYPE", "PAYSUM"},
            extras ? QStringList{"COMMENT_TEXT"} : QStringList{},
            extras ? QStringList{"DETAILS"} : QStringList{}};
}

QString Select(PurgedTable table, bool extras, const QString& where) {
    const Table columns = Columns(table, extras);
    QStringList printed = columns.plain;
    // Cast to octets, a text is compared by its stored bytes, whatever character set the column or
    // the connection has. Both %1 take the same name, so the column keeps its heading.
    for (const QString& text : columns.texts)
        printed << QStringLiteral("cast(%1 as varchar(400) character set octets) as %1").arg(text);
    // A blob selected directly would show in isql as its ID, which can change when the row is
    // written anew; length, hash and the first 100 bytes depend on the content alone.
    for (const QString& blob : columns.blobs)
        printed << QStringLiteral("octet_length(%1) as %1_LENGTH, hash(%1) as %1_HASH, "
                                  "cast(substring(%1 from 1 for 100) as varchar(100) character "
                                  "set octets) as %1_START")
                       .arg(blob);
    // Restored rows may be stored in another place than before, so without the order by ID equal
    // tables could print differently.
    return QStringLiteral("select %1 from %2 %3 order by ID")
        .arg(printed.join(QStringLiteral(", ")), QLatin1String(columns.name), where);
}

// An empty list becomes null, since "in ()" is a syntax error while "in (null)" matches no row; 4
// and 7 become "4, 7".
QString IdList(const QList<qint64>& ids) {
    QStringList listed;
    for (const qint64 id : ids)
        listed << QString::number(id);
    return listed.isEmpty() ? QStringLiteral("null") : listed.join(QStringLiteral(", "));
}

constexpr std::array<PurgedTable, 3> Tables{PurgedTable::Transfers, PurgedTable::Items,
                                            PurgedTable::PaySums};

} // namespace

QString ExtraColumns() {
    // The added columns are committed before the updates that fill them. The block doubles 24
    // bytes 13 times, 24 * 8192 = 196608, more than one blob segment can hold, and puts them on
    // the lowest even ID that no other item names as its parent. The block has semicolons inside,
    // hence the change of terminator around it.
    return QStringLiteral(R"(
alter table REMITTANCE add SENDER varchar(60) character set WIN1251, add MEMO blob sub_type text
    character set UTF8, add RATE numeric(18, 6);
alter table RPO add NOTE varchar(40) character set WIN1251, add PHOTO blob sub_type binary,
    add DECLARED numeric(12, 2), add LABEL char(6) character set UTF8;
alter table RPOPAYSUM_VALUES add COMMENT_TEXT varchar(30) character set UTF8, add DETAILS blob
    sub_type text character set WIN1251;
commit;
update REMITTANCE set SENDER = _WIN1251 x'C8E2E0EDEEE220C8E2E0ED', MEMO = _UTF8
    x'D09FD0B5D180D0B5D0B2D0BED0B40A', RATE = ID / 7.0 where mod(ID, 2) = 1;
update RPO set NOTE = _WIN1251 x'CFEEF1FBEBEAE020B9', PHOTO = x'89504E470D0A1A0A00FF',
    DECLARED = ID * 10.25, LABEL = _UTF8 x'D0AF31' where mod(ID, 2) = 0;
update RPOPAYSUM_VALUES set COMMENT_TEXT = _UTF8 x'D09ED0BFD0BBD0B0D182D0B0', DETAILS = _WIN1251
    x'D1F3ECECE020EFEBE0F2E5E6E0' where mod(ID, 3) <> 0;
commit;
set term ^;
execute block as
    declare photo blob sub_type binary = x'000102030405060708090A0B0C0D0E0FF0F1F2F3F4F5F6F7';
    declare i integer = 0;
begin
    while (i < 13) do
    begin
        photo = photo || photo;
        i = i + 1;
    end
    update RPO set PHOTO = :photo where ID = (select min(ID) from RPO r where mod(ID, 2) = 0
        and not exists (select 1 from RPO c where c.PARENT_ID = r.ID));
end^
set term ;^
commit;
)");
}

DatabaseLogin CreateHost(Reach reach, const QString& path, const QString& script) {
    // The name the server gave back goes into the login, so callers must open login.File rather
    // than the path they passed.
    if (ThroughServer(reach))
        return {firebird::CreateServerDatabase(path, script), testserver::User(),
                testserver::Password()};
    firebird::CreateDatabase(path, script);
    return {path, QStringLiteral("SYSDBA"), QString()};
}

QString EveryRow(const QString& database, bool extras) {
    QString rows;
    for (const PurgedTable table : Tables)
        rows += firebird::QueryRows(database, Select(table, extras, QString()));
    return rows;
}

QString EveryArchivedRow(const QString& archive, bool extras) {
    return EveryRow(archive, extras);
}

QString RowsWithIds(const QString& database, bool extras, const QList<qint64>& items,
                    const QList<qint64>& paySums, const QList<qint64>& transfers) {
    QString rows;
    for (const PurgedTable table : Tables) {
        const QList<qint64>& ids = table == PurgedTable::Items     ? items
                                   : table == PurgedTable::PaySums ? paySums
                                                                   : transfers;
        rows += firebird::QueryRows(
            database, Select(table, extras, QStringLiteral("where ID in (%1)").arg(IdList(ids))));
    }
    return rows;
}

void ArchivedPurge::Run(const DatabaseLogin& login, const QDate& first, const QDate& last,
                        const QString& archive, RunCancellation& cancellation) {
    TIBDatabase database(nullptr);
    TIBTransaction transaction(nullptr);
    TIBQuery query(nullptr);
    RangePurge::Prepare(database, transaction, query);
    // Declared after the components, so it is destroyed before them and can still close them when
    // a step below throws.
    AbandonedRunGuard guard(database, transaction, query, cancellation);
    ConnectDatabase(database, login.File, login.Login, login.Password);
    transaction.StartTransaction();
    const HostColumns columns = HostColumns::Read(query);
    DeletionArchive archived(archive, columns);
    ArchiveMade();
    const ArchivingDeletion deletion(first, last, columns);
    const auto told = [this](qint64 rows) { ArchivedRows = rows; };
    // Items go before transfers, because items refer to transfers through REMITTANCE_ID. Each
    // figure is assigned only when its loop returns, so after a failure it keeps its earlier
    // value.
    Items = deletion.DeleteItems(query, archived, told);
    Transfers = deletion.DeleteTransfers(query, archived, told);
    // The archive is completed before the host commits: if this throws, the commit is never
    // reached and the guard ends the run with the deletion undone.
    archived.Complete({Clock::Now(), login.File, login.Login, first, last, Items.Deleted,
                       Items.PaySums, Transfers.Deleted});
    cancellation.BeginCommit();
    transaction.Commit();
    cancellation.EndCommit();
    // Reached only after a successful commit; from here the connection is closed in the ordinary
    // way.
    guard.Finish();
    database.SetConnected(false);
}

} // namespace archivehost
