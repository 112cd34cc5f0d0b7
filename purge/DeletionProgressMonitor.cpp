#include "purge/DeletionProgressMonitor.h"

#include "platform/ibx/EIBError.h"
#include "platform/ibx/TIBDatabase.h"
#include "platform/ibx/TIBTransaction.h"
#include "purge/ConnectDatabase.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Long enough for a reading under way on a working connection to end.
constexpr std::chrono::seconds StopWait{2};

// The sum of a BIGINT column is a BIGINT up to Firebird 3 and a 128-bit integer from Firebird 4
// on, which a Firebird 3 client cannot even describe: cast back, it reads alike on both.
QString ReadingQuery(qint64 attachmentId) {
    const auto deletesOf = [](const char* table) {
        return QStringLiteral("cast(coalesce(sum(iif(t.MON$TABLE_NAME = '%1', "
                              "r.MON$RECORD_DELETES, 0)), 0) as bigint)")
            .arg(QLatin1String(table));
    };
    return QStringLiteral("select ") + deletesOf("RPOPAYSUM_VALUES") +
           QStringLiteral(" as PAYSUMS, ") + deletesOf("RPO") + QStringLiteral(" as ITEMS, ") +
           deletesOf("REMITTANCE") +
           QStringLiteral(" as TRANSFERS from MON$ATTACHMENTS a join MON$TABLE_STATS t on "
                          "t.MON$STAT_ID = a.MON$STAT_ID join MON$RECORD_STATS r on "
                          "r.MON$STAT_ID = t.MON$RECORD_STAT_ID where a.MON$ATTACHMENT_ID = %1")
               .arg(attachmentId);
}

} // namespace

struct DeletionProgressMonitor::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    bool finished = false;
    DeletedRows deleted;
    QString lastError;
    DeletionProgressMonitor::TReadingEvent onReading;

    // False once stopping.
    bool WaitFor(std::chrono::milliseconds interval) {
        std::unique_lock lock(mutex);
        return !changed.wait_for(lock, interval, [this] { return stopping; });
    }
    // Under the lock, so that a reading taken as the watch stops reaches no one.
    void Store(const DeletedRows& reading) {
        const std::lock_guard lock(mutex);
        deleted = reading;
        if (onReading && !stopping)
            onReading(reading);
    }
    void Fail(const QString& message) {
        const std::lock_guard lock(mutex);
        lastError = message;
    }
    void Finish() {
        const std::lock_guard lock(mutex);
        finished = true;
        changed.notify_all();
    }
};

namespace {

// The components live on the watching thread and go with it.
class Reader {
public:
    Reader(const DeletionProgressMonitor::Database& login, qint64 attachmentId)
        : statement(ReadingQuery(attachmentId)) {
        transaction.DefaultDatabase = &database;
        for (const char* option : {"read", "read_committed", "rec_version", "nowait"})
            transaction.Params.Add(QString::fromLatin1(option));
        query.Database = &database;
        query.Transaction = &transaction;
        ConnectDatabase(database, login.File, login.Login, login.Password);
    }

    DeletedRows Read() {
        transaction.StartTransaction();
        query.SQL.Clear();
        query.SQL.Add(statement);
        query.Open();
        const DeletedRows reading{query.FieldByName(QStringLiteral("PAYSUMS")).AsLargeInt(),
                                  query.FieldByName(QStringLiteral("ITEMS")).AsLargeInt(),
                                  query.FieldByName(QStringLiteral("TRANSFERS")).AsLargeInt()};
        query.Close();
        transaction.Commit();
        return reading;
    }

private:
    const QString statement;
    TIBDatabase database{nullptr};
    TIBTransaction transaction{nullptr};
    TIBQuery query{nullptr};
};

} // namespace

void DeletionProgressMonitor::Watch(State& state, const Database& database, qint64 attachmentId,
                                    std::chrono::milliseconds interval) {
    try {
        if (!state.WaitFor(interval))
            return;
        Reader reader(database, attachmentId);
        do
            state.Store(reader.Read());
        while (state.WaitFor(interval));
    } catch (const Exception& error) {
        // The deletion goes on without its progress; the last reading stays.
        state.Fail(error.Message);
    }
}

DeletionProgressMonitor::DeletionProgressMonitor(Database database, qint64 attachmentId,
                                                 std::chrono::milliseconds interval,
                                                 TReadingEvent onReading)
    : state(std::make_shared<State>()) {
    state->onReading = std::move(onReading);
    std::thread([state = state, database = std::move(database), attachmentId, interval] {
        Watch(*state, database, attachmentId, interval);
        state->Finish();
    }).detach();
}

DeletionProgressMonitor::~DeletionProgressMonitor() {
    std::unique_lock lock(state->mutex);
    state->stopping = true;
    state->changed.notify_all();
    state->changed.wait_for(lock, StopWait, [this] { return state->finished; });
}

DeletedRows DeletionProgressMonitor::Deleted() const {
    const std::lock_guard lock(state->mutex);
    return state->deleted;
}

QString DeletionProgressMonitor::LastError() const {
    const std::lock_guard lock(state->mutex);
    return state->lastError;
}

qint64 DeletionProgressMonitor::AttachmentOf(TIBQuery& query) {
    query.Close();
    query.SQL.Clear();
    query.SQL.Add(QStringLiteral("select CURRENT_CONNECTION as ATTACHMENT from RDB$DATABASE"));
    query.Open();
    // A BIGINT from Firebird 4 on, past 2^31 on a server up long enough.
    const qint64 id = query.FieldByName(QStringLiteral("ATTACHMENT")).AsLargeInt();
    query.Close();
    return id;
}
