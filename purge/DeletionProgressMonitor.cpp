#include "purge/DeletionProgressMonitor.h"

#include "platform/ibx/EIBError.h"
#include "platform/ibx/LingeringWork.h"
#include "platform/ibx/TIBDatabase.h"
#include "platform/ibx/TIBQuery.h"
#include "platform/ibx/TIBTransaction.h"
#include "purge/ConnectDatabase.h"
#include "purge/RunCancellation.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// The engine keeps one picture of the monitoring tables per transaction, a read-committed one
// included, and a commit retaining of a read-only one keeps it too. The block's autonomous
// transaction is a new one each time it runs, and so is its picture; it starts and ends in the
// server, within the one call of the reading.
// The sum of a BIGINT column is a BIGINT up to Firebird 3 and a 128-bit integer from Firebird 4
// on, which a Firebird 3 client cannot even describe: cast back, it reads alike on both.
// `attachment`: the id of the connection watched.
QString ReadingQuery(const QString& attachment) {
    const auto deletesOf = [](const char* table) {
        return QStringLiteral("cast(coalesce(sum(iif(t.MON$TABLE_NAME = '%1', "
                              "r.MON$RECORD_DELETES, 0)), 0) as bigint)")
            .arg(QLatin1String(table));
    };
    return QStringLiteral("execute block returns (PAYSUMS bigint, ITEMS bigint, TRANSFERS "
                          "bigint) as begin in autonomous transaction do select ") +
           deletesOf("RPOPAYSUM_VALUES") + QStringLiteral(", ") + deletesOf("RPO") +
           QStringLiteral(", ") + deletesOf("REMITTANCE") +
           QStringLiteral(" from MON$ATTACHMENTS a join MON$TABLE_STATS t on "
                          "t.MON$STAT_ID = a.MON$STAT_ID join MON$RECORD_STATS r on "
                          "r.MON$STAT_ID = t.MON$RECORD_STAT_ID where a.MON$ATTACHMENT_ID = %1 "
                          "into :PAYSUMS, :ITEMS, :TRANSFERS; suspend; end")
               .arg(attachment);
}

const QString StoppedText = QStringLiteral("Операция отменена");

} // namespace

struct DeletionProgressMonitor::State {
    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    bool finished = false;
    std::optional<qint64> attachment;
    // The watching thread's connection while a stop can reach it, and whether it is opening.
    TIBDatabase* connection = nullptr;
    bool opening = false;
    // Whether the connection is the embedded engine's, which closes without waiting for a
    // server: as the watched connection tells, until its own has opened and tells.
    bool local = false;
    bool opened = false;
    DeletedRows deleted;
    QString failure;
    DeletionProgressMonitor::TReadingEvent onReading;

    // False once stopping.
    bool WaitFor(std::chrono::milliseconds interval) {
        std::unique_lock lock(mutex);
        return !changed.wait_for(lock, interval, [this] { return stopping; });
    }
    // None once stopping.
    std::optional<qint64> AwaitAttachment() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return stopping || attachment; });
        return stopping ? std::nullopt : attachment;
    }
    // Under the lock, so that a reading taken as the watch stops reaches no one.
    void Store(const DeletedRows& reading) {
        const std::lock_guard lock(mutex);
        deleted = reading;
        if (onReading && !stopping)
            onReading(reading);
    }
    // A failure that the stop brought about is none.
    void Fail(const QString& message) {
        const std::lock_guard lock(mutex);
        if (!stopping)
            failure = message;
    }
    void Finish() {
        const std::lock_guard lock(mutex);
        finished = true;
        changed.notify_all();
    }
    bool Local() {
        const std::lock_guard lock(mutex);
        return local;
    }
    // Whether the watch had already ended.
    bool Stop() {
        const std::lock_guard lock(mutex);
        stopping = true;
        changed.notify_all();
        // An opening is no longer of use; what it may still get it closes by itself. The
        // embedded engine's ends at once, and is waited for.
        if (opening && !local)
            AbortLocked();
        return finished;
    }
    void AbortUnlessFinishedWithin(std::chrono::milliseconds bound) {
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, bound, [this] { return finished; }))
            AbortLocked();
    }
    void AbortLocked() {
        if (!connection)
            return;
        try {
            connection->AbortConnection();
        } catch (const Exception&) {
            // A connection the library no longer knows is closed already.
        }
    }
};

// The watching thread's connection within reach of a stop while it lives.
class DeletionProgressMonitor::Reach {
public:
    // Throws once stopping, so that no connection opens then.
    Reach(State& state, TIBDatabase& database) : state(state) {
        const std::lock_guard lock(state.mutex);
        if (state.stopping)
            throw EIBError(StoppedText);
        state.connection = &database;
        state.opening = true;
    }
    ~Reach() {
        const std::lock_guard lock(state.mutex);
        state.connection = nullptr;
        state.opening = false;
    }
    Reach(const Reach&) = delete;
    Reach& operator=(const Reach&) = delete;

    void Opened(bool remote) {
        const std::lock_guard lock(state.mutex);
        state.opening = false;
        state.opened = true;
        state.local = !remote;
    }

private:
    State& state;
};

// The components live on the watching thread and go with it.
class DeletionProgressMonitor::Reader {
public:
    Reader(State& state, const Database& login) : reach(state, database) {
        transaction.DefaultDatabase = &database;
        for (const char* option : {"read", "read_committed", "rec_version", "nowait"})
            transaction.Params.Add(QString::fromLatin1(option));
        query.Database = &database;
        query.Transaction = &transaction;
        ConnectDatabase(database, login.File, login.Login, login.Password);
        reach.Opened(database.Remote());
    }
    // Closes what a failure left open; a stop can still cut it short.
    ~Reader() {
        try {
            Close();
        } catch (const Exception&) {
            // Given up all the same.
        }
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // In the transaction it starts, which stays open until Close.
    void Prepare(qint64 attachmentId) {
        query.SQL.Add(ReadingQuery(QString::number(attachmentId)));
        query.Prepare();
    }

    DeletedRows Read() {
        query.OpenSingleton();
        return {Column("PAYSUMS"), Column("ITEMS"), Column("TRANSFERS")};
    }

    void Close() { database.SetConnected(false); }

    // After a failed reading the connection is of no more use, and may never answer again.
    void Abandon() noexcept {
        try {
            database.AbortConnection();
        } catch (const Exception&) {
            // A connection the library no longer knows is closed already.
        }
    }

private:
    qint64 Column(const char* name) const {
        return query.FieldByName(QString::fromLatin1(name)).AsLargeInt();
    }

    TIBDatabase database{nullptr};
    TIBTransaction transaction{nullptr};
    TIBQuery query{nullptr};
    // Last: it leaves the stop's reach before the components go.
    Reach reach;
};

// Within a handler only: tells the failure being handled.
void DeletionProgressMonitor::TellFailure(State& state) noexcept {
    try {
        throw;
    } catch (const Exception& error) {
        state.Fail(error.Message);
    } catch (const std::exception& error) {
        state.Fail(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        state.Fail(QStringLiteral("Неизвестная ошибка наблюдения за удалением"));
    }
}

void DeletionProgressMonitor::Watch(State& state, const Database& database,
                                    std::chrono::milliseconds interval) {
    try {
        ReadUntilStopped(state, database, interval);
    } catch (...) {
        TellFailure(state);
    }
}

// Opened beside the watched connection only through a server: the embedded engine makes an
// opening wait a second beside another of the same file that is still opening.
// A failed reading is told, and its connection given up, before it closes: the closing of a
// connection that an administrator has ended may wait for an answer the server never sends.
void DeletionProgressMonitor::ReadUntilStopped(State& state, const Database& database,
                                               std::chrono::milliseconds interval) {
    if (!TIBDatabase::NamesServer(database.File) && !state.AwaitAttachment())
        return;
    Reader reader(state, database);
    const std::optional<qint64> attachment = state.AwaitAttachment();
    if (attachment) {
        try {
            reader.Prepare(*attachment);
            while (state.WaitFor(interval))
                state.Store(reader.Read());
        } catch (...) {
            TellFailure(state);
            reader.Abandon();
            throw;
        }
    }
    reader.Close();
}

DeletionProgressMonitor::DeletionProgressMonitor(Database database,
                                                 std::chrono::milliseconds interval,
                                                 TReadingEvent onReading)
    : state(std::make_shared<State>()) {
    state->onReading = std::move(onReading);
    try {
        std::thread([state = state, database = std::move(database), interval,
                     lingering = std::make_shared<LingeringWork::Token>()] {
            Watch(*state, database, interval);
            state->Finish();
        }).detach();
    } catch (const std::system_error& error) {
        state->Fail(QStringLiteral("Не удалось начать наблюдение за удалением: %1")
                        .arg(QString::fromLocal8Bit(error.what())));
        state->Finish();
    }
}

// The connection closes the ordinary way on the watching thread; a keeper closes it on this
// side once it has taken too long, as a server or a network that no longer answers makes it.
// The embedded engine's is closed before the stop returns: no server keeps it, and the file is
// then free for others, as it is after every action.
DeletionProgressMonitor::~DeletionProgressMonitor() {
    if (state->Stop())
        return;
    if (state->Local()) {
        state->AbortUnlessFinishedWithin(RunCancellation::AbortAfter);
        return;
    }
    try {
        std::thread([state = state, lingering = std::make_shared<LingeringWork::Token>()] {
            state->AbortUnlessFinishedWithin(RunCancellation::AbortAfter);
        }).detach();
    } catch (const std::exception&) {
        state->AbortUnlessFinishedWithin(std::chrono::milliseconds::zero());
    }
}

void DeletionProgressMonitor::Follow(const TIBDatabase& watched) {
    const std::lock_guard lock(state->mutex);
    state->attachment = watched.AttachmentId();
    if (!state->opened)
        state->local = !watched.Remote();
    state->changed.notify_all();
}

DeletedRows DeletionProgressMonitor::Deleted() const {
    const std::lock_guard lock(state->mutex);
    return state->deleted;
}

QString DeletionProgressMonitor::LastError() const {
    const std::lock_guard lock(state->mutex);
    return state->failure;
}
