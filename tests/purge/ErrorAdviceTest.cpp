// The advice a failure is shown with, for failures the engine itself raises: chosen by the
// codes of its status vector, whatever its English text says.
#include "purge/ErrorAdvice.h"

#include "platform/ibx/EIBError.h"
#include "platform/ibx/EIBNoAnswer.h"
#include "tests/platform/ibx/HeldLock.h"
#include "tests/platform/ibx/IbxConnection.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <ibase.h>
#include <thread>

namespace {

// The expected texts are written out in full and compared whole, so changing a word or a line
// break in the advice means changing it here too. The first line says what happened, the rest what
// to do about it.
const QString Unreachable =
    QStringLiteral("Сервер базы данных недоступен.\nПроверьте, что сервер запущен и сеть до него "
                   "работает, и повторите.");
const QString NoDatabaseFile =
    QStringLiteral("База данных не найдена.\nПроверьте путь к базе данных в настройках: файла "
                   "нет, он недоступен или это не база данных.");
const QString WrongLogin = QStringLiteral("Неверный логин или пароль.\nПроверьте их в настройках.");
const QString NoRights = QStringLiteral(
    "Нет прав на таблицы базы данных.\nУкажите в настройках пользователя, которому разрешено "
    "удалять записи, или обратитесь к администратору базы данных.");
const QString ChangedOrHeld = QStringLiteral(
    "Другой пользователь базы данных изменил удаляемые записи или занял их.\nПовторите удаление, "
    "а если записи заняты — позже, когда он закончит работу с ними.");
const QString BusyTooLong = QStringLiteral(
    "Записи заняты другими пользователями базы данных дольше, чем удаление может ждать.\n"
    "Повторите удаление позже, когда они закончат работу с ними.");
const QString ReferredTo = QStringLiteral(
    "На удаляемые записи ссылаются другие записи базы данных.\nТакие записи удалить нельзя; "
    "обратитесь к администратору базы данных.");
const QString Deadlock =
    QStringLiteral("Удаление и работа другого пользователя базы данных помешали друг другу.\n"
                   "Повторите удаление.");
const QString NotTheHostDatabase =
    QStringLiteral("Это не база данных ЖТЛ.\nВ ней нет нужной таблицы или поля. Проверьте путь "
                   "к базе данных в настройках.");
const QString Cancelled = QStringLiteral("Операция прервана.\nПовторите её.");

const QString OtherVersion =
    QStringLiteral("База данных создана другой версией Firebird.\nОткройте базу через сервер той "
                   "версии Firebird, которой она создана, или сделайте её резервную копию "
                   "программой gbak той версии и восстановите её программой gbak этой.");
QString OlderVersion(const QString& writer) {
    return QStringLiteral("База данных создана прежней версией Firebird.\nЭтот Firebird её не "
                          "открывает: сделайте резервную копию базы программой gbak %1 и "
                          "восстановите её программой gbak этой версии или откройте базу через "
                          "сервер %1.")
        .arg(writer);
}
QString NewerVersion(const QString& writer) {
    return QStringLiteral("База данных создана более новой версией Firebird.\nЭтот Firebird её не "
                          "открывает: откройте базу через сервер %1.")
        .arg(writer);
}

// A failure the engine raises, caused afresh in a folder of the test's own.
struct EngineFailure {
    // Becomes part of the test's name, so it must be unique in the list and hold nothing but
    // letters, digits and underscores.
    std::string name;
    // Chooses between the engine embedded in this process and a server. A failure that depends on
    // a password check needs a server, because the embedded engine does not check passwords.
    Reach reach;
    // Must let the engine's exception escape: a normal return fails the test. The user is SYSDBA
    // with a null password unless the failure is reached through a server, which brings its own
    // test user.
    std::function<void(ItemsDatabase& items, const QString& user, const QString& password)> cause;
    QString advice;
};

// The parameters are added before the connection opens, because Firebird fixes a transaction's
// isolation, waiting and table reservations at the moment it starts.
void OpenWithTransaction(IbxConnection& connection, const ItemsDatabase& items, const QString& user,
                         const QString& password, std::initializer_list<const char*> parameters) {
    for (const char* parameter : parameters)
        connection.Transaction.Params.Add(QString::fromLatin1(parameter));
    connection.Open(items.Name(), user, password);
}

const std::vector<EngineFailure> EngineFailures = OnEveryServer<EngineFailure>({
    {"ServerNotListening", Reach::Embedded,
     [](ItemsDatabase&, const QString&, const QString&) {
         IbxConnection connection;
         // The connection has to fail before a server could look at the path or the login, so both
         // can be made up and the test's own database stays unused.
         connection.Open(
             QStringLiteral("localhost/%1:/nowhere/zhtl.fdb").arg(testserver::ClosedPort()),
             QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
     },
     Unreachable},
    {"MissingFile", Reach::Embedded,
     [](ItemsDatabase& items, const QString&, const QString&) {
         IbxConnection connection;
         // The suffix is added to the name of a database that exists, so the folder is there and
         // the file is the one thing missing.
         connection.Open(items.Name() + QStringLiteral(".missing"));
     },
     NoDatabaseFile},
    {"FileThatIsNoDatabase", Reach::Embedded,
     [](ItemsDatabase& items, const QString&, const QString&) {
         const QString path = items.Name() + QStringLiteral(".txt");
         QFile file(path);
         // A failed ASSERT returns from this lambda alone, not from the test, which then also
         // reports that the engine raised nothing.
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         // 65,536 bytes of filler, so that the file is refused for its content and not for being
         // empty or cut short.
         file.write(QByteArray(64 * 1024, 'x'));
         // QFile buffers what it writes; closing the file hands all of it over before the engine
         // reads it.
         file.close();
         IbxConnection connection;
         connection.Open(path);
     },
     NoDatabaseFile},
    {"WrongPassword", Reach::Firebird3Server,
     [](ItemsDatabase& items, const QString& user, const QString& password) {
         IbxConnection connection;
         // The user name stays right, so the password is the one thing the server can object to.
         connection.Open(items.Name(), user, password + QStringLiteral("-wrong"));
     },
     WrongLogin},
    {"UnknownUser", Reach::Firebird3Server,
     [](ItemsDatabase& items, const QString&, const QString& password) {
         IbxConnection connection;
         // Firebird answers an unknown user and a wrong password with the same login error, which
         // is why both cases expect one advice that names both.
         connection.Open(items.Name(), QStringLiteral("NOBODY_HERE"), password);
     },
     WrongLogin},
    {"NoRightsToTheTable", Reach::Embedded,
     [](ItemsDatabase& items, const QString&, const QString&) {
         IbxConnection connection;
         // The embedded engine takes the user name without a password, so opening succeeds and it
         // is the delete below that is refused for want of rights.
         connection.Open(items.Name(), QStringLiteral("CLERK"));
         connection.Execute(QStringLiteral("delete from items"));
     },
     NoRights},
    // Another user changed the row and committed after this transaction began.
    {"UpdateConflict", Reach::Embedded,
     [](ItemsDatabase& items, const QString& user, const QString& password) {
         IbxConnection connection;
         OpenWithTransaction(connection, items, user, password, {"concurrency", "write", "wait"});
         // This read makes sure that the snapshot has begun before the other user commits. Without
         // it the delete could be the transaction's first statement, see row 2 as already changed,
         // and succeed.
         connection.Integer(QStringLiteral("select count(*) as n from items"));
         IbxConnection other;
         other.Open(items.Name(), user, password);
         // Setting the column to itself changes no value but still writes a new version of row 2,
         // which is all that a conflict needs.
         other.Execute(QStringLiteral("update items set id = id where id = 2"));
         // The commit leaves nothing to wait for, so the delete fails at once on a row version
         // newer than its snapshot, despite the "wait" parameter.
         other.Transaction.Commit();
         connection.Execute(QStringLiteral("delete from items"));
     },
     ChangedOrHeld},
    // Another user holds the row longer than this transaction waits: Firebird 3 calls it an
    // update conflict as well.
    {"LockTimeout", Reach::Embedded,
     [](ItemsDatabase& items, const QString& user, const QString& password) {
         // Declared before the connection, so it is destroyed after it and outlives the failing
         // delete.
         const HeldLock lock(items.Name(), QStringLiteral("update items set id = id where id = 2"),
                             user, password);
         IbxConnection connection;
         // The holder lives in this same function and cannot end while the delete waits, so a
         // plain "wait" would hang the test. The timeout ends the wait after one second.
         OpenWithTransaction(connection, items, user, password,
                             {"concurrency", "write", "wait", "lock_timeout=1"});
         connection.Execute(QStringLiteral("delete from items"));
     },
     ChangedOrHeld},
    // A table reserved for the deletion while another user has written it and not yet ended.
    {"ReservationTimeout", Reach::Firebird3Server,
     [](ItemsDatabase& items, const QString& user, const QString& password) {
         const HeldLock lock(items.Name(), QStringLiteral("update items set id = id where id = 2"),
                             user, password);
         IbxConnection connection;
         // "lock_write" with "protected" reserves the whole table against other writers as the
         // transaction starts. The uncommitted update of a single row is enough to stand in the
         // way of that.
         OpenWithTransaction(
             connection, items, user, password,
             {"concurrency", "write", "wait", "lock_timeout=1", "lock_write=ITEMS", "protected"});
         // The failure comes from the start itself, before any statement touches a row. That sets
         // it apart from LockTimeout, which also waits one second but expects the advice about
         // changed or held records.
         connection.Transaction.StartTransaction();
     },
     BusyTooLong},
    {"ReferredToByAnotherTable", Reach::Embedded,
     [](ItemsDatabase& items, const QString& user, const QString& password) {
         IbxConnection connection;
         connection.Open(items.Name(), user, password);
         connection.Execute(QStringLiteral(
             "create table NOTES (ID integer not null primary key, ITEM integer references "
             "items (id))"));
         // Firebird lets a new table be used after the transaction that created it has committed,
         // so the insert below depends on this commit.
         connection.Transaction.Commit();
         // Note 1 refers to item 2. The reference names no action for deletion, so Firebird's
         // default applies and deleting item 2 is refused.
         connection.Execute(QStringLiteral("insert into NOTES values (1, 2)"));
         connection.Execute(QStringLiteral("delete from items"));
     },
     ReferredTo},
    {"LockConflictWithoutWaiting", Reach::Firebird3Server,
     [](ItemsDatabase& items, const QString& user, const QString& password) {
         const HeldLock lock(items.Name(), QStringLiteral("update items set id = id where id = 2"),
                             user, password);
         IbxConnection connection;
         // With "nowait" the delete fails as soon as it meets the held row, so no timeout is
         // needed here to keep the test from hanging.
         OpenWithTransaction(connection, items, user, password,
                             {"read_committed", "rec_version", "write", "nowait"});
         connection.Execute(QStringLiteral("delete from items"));
     },
     ChangedOrHeld},
    {"MissingTable", Reach::Embedded,
     [](ItemsDatabase& items, const QString& user, const QString& password) {
         IbxConnection connection;
         connection.Open(items.Name(), user, password);
         // The file opens and the login is accepted, so the unknown table name is the one sign
         // that this is the wrong database. The statement fails while being prepared, whatever
         // rows there are.
         connection.Integer(QStringLiteral("select count(*) as n from rpo"));
     },
     NotTheHostDatabase},
    {"MissingColumn", Reach::Firebird3Server,
     [](ItemsDatabase& items, const QString& user, const QString& password) {
         IbxConnection connection;
         connection.Open(items.Name(), user, password);
         // Here the table exists and a column is missing, which must lead to the same advice as a
         // missing table.
         connection.Integer(QStringLiteral("select count(parent_id) as n from items"));
     },
     NotTheHostDatabase},
    // A delete waiting for a held row is stopped from another thread.
    {"CancelledStatement", Reach::Embedded,
     [](ItemsDatabase& items, const QString& user, const QString& password) {
         const HeldLock lock(items.Name(), QStringLiteral("update items set id = id where id = 2"),
                             user, password);
         IbxConnection connection;
         connection.Open(items.Name(), user, password);
         // The delete needs a thread of its own because it blocks on the held row while this one
         // sends the stop. It uses the connection by reference, which holds because the future is
         // declared later and its destructor waits for the thread.
         auto deleting = std::async(std::launch::async, [&connection] {
             connection.Execute(QStringLiteral("delete from items"));
         });
         // Until the stop catches the delete running: before it runs a stop does nothing.
         while (deleting.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
             connection.Database.CancelOperation();
         // Rethrows in this thread what the delete threw in the other; without it the exception
         // would stay in the future and the test would see no failure.
         deleting.get();
     },
     Cancelled},
});

class ErrorAdviceForEngineFailure : public ::testing::TestWithParam<EngineFailure> {};

TEST_P(ErrorAdviceForEngineFailure, SaysWhatToDoFirstAndKeepsTheEnginesText) {
    const EngineFailure& failure = GetParam();
    QString user = QStringLiteral("SYSDBA");
    QString password;
    ASSERT_TRUE(UseServerOf(failure.reach));
    if (ThroughServer(failure.reach)) {
        user = testserver::User();
        password = testserver::Password();
    }
    ItemsDatabase items(failure.reach);
    try {
        failure.cause(items, user, password);
        FAIL() << "the engine raised nothing";
    } catch (const EIBError& error) {
        ASSERT_FALSE(error.ErrorCodes.empty()) << error.what();
        EXPECT_EQ(error.ErrorCodes.front(), error.IBErrorCode);
        EXPECT_EQ(ErrorAdvice(error), failure.advice) << error.what();
        // An opening names the database it tried.
        const QString named = error.DatabaseName.isEmpty()
                                  ? QString()
                                  : QStringLiteral("\nБаза данных: ") + error.DatabaseName;
        EXPECT_EQ(AdvisedMessage(error),
                  failure.advice + named + QStringLiteral("\n\n") + error.Message);
    }
}

INSTANTIATE_TEST_SUITE_P(Engine, ErrorAdviceForEngineFailure, ::testing::ValuesIn(EngineFailures),
                         [](const ::testing::TestParamInfo<EngineFailure>& info) {
                             return info.param.name;
                         });

// A local file that the other Firebird version wrote, as after an upgrade from Debian 12 to 13
// (Firebird 3's file, Firebird 4's engine) or the other way round: made by the test server of
// that version and opened by path with the embedded engine.
TEST(ErrorAdvice, ADatabaseOfAnotherFirebirdVersionIsNamedSo) {
    const ItemsDatabase own;
    IbxConnection ownConnection;
    ownConnection.Open(own.Name());
    const bool embeddedIsFirebird4 =
        ownConnection.Integer(QStringLiteral("select mon$ods_major as n from mon$database")) >= 13;
    ownConnection.Database.SetConnected(false);
    ASSERT_TRUE(UseServerOf(embeddedIsFirebird4 ? Reach::Firebird3Server : Reach::Firebird4Server));
    const QTemporaryDir folder;
    const QString served = folder.filePath(QStringLiteral("served.fdb"));
    firebird::CreateServerDatabase(served, QStringLiteral("create table ITEMS (ID integer);"));
    // A copy, which the server does not hold open.
    const QString database = folder.filePath(QStringLiteral("other.fdb"));
    firebird::CopyDatabase(served, database);

    try {
        IbxConnection connection;
        connection.Open(database);
        FAIL() << "the engine opened the other version's file";
    } catch (const EIBError& error) {
        const QString advice = embeddedIsFirebird4 ? OlderVersion(QStringLiteral("Firebird 3"))
                                                   : NewerVersion(QStringLiteral("Firebird 4"));
        EXPECT_EQ(AdvisedMessage(error), advice + QStringLiteral("\nБаза данных: ") + database +
                                             QStringLiteral("\n\n") + error.Message);
        EXPECT_TRUE(error.Message.contains(QStringLiteral("unsupported on-disk structure")))
            << error.what();
    }
}

// An administrator ends the connection: Firebird 4 says so after "connection shutdown", in a
// code that Firebird 3's client library has no text for ("unknown ISC error"), and the advice
// says it all the same; Firebird 3 says no more than that the connection is gone.
TEST(ErrorAdvice, AConnectionAnAdministratorEndedIsToldAsEachServerTellsIt) {
    const struct {
        Reach reach;
        QString advice;
    } servers[] = {
        {Reach::Firebird3Server, Unreachable},
        {Reach::Firebird4Server,
         QStringLiteral("Администратор базы данных закрыл подключение.\nПовторите.")},
    };
    for (const auto& server : servers) {
        ASSERT_TRUE(UseServerOf(server.reach));
        const ItemsDatabase items(server.reach);
        IbxConnection connection;
        connection.Open(items.Name(), testserver::User(), testserver::Password());
        IbxConnection administrator;
        administrator.Open(items.Name(), testserver::User(), testserver::Password());
        administrator.Execute(
            QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = %1")
                .arg(connection.Database.AttachmentId()));
        administrator.Transaction.Commit();
        try {
            connection.Integer(QStringLiteral("select count(*) as n from items"));
            ADD_FAILURE() << "the ended connection still works";
        } catch (const EIBError& error) {
            EXPECT_EQ(ErrorAdvice(error), server.advice) << error.what();
            EXPECT_TRUE(DatabaseUnreachable(error)) << error.what();
        }
    }
}

// What the fixture cannot make the engine do: a server that stops answering in the middle of
// a run, and failures that have no advice.
TEST(ErrorAdvice, ChoosesByTheFirstCodeThatHasAdvice) {
    const struct {
        std::vector<long> codes;
        QString advice;
    } cases[] = {
        {{isc_network_error, isc_net_read_err}, Unreachable},
        {{isc_net_write_err}, Unreachable},
        {{isc_lost_db_connection}, Unreachable},
        {{isc_att_shutdown}, Unreachable},
        // What Firebird 4 says after "connection shutdown", which Firebird 3's client library
        // has no text for.
        {{isc_att_shutdown, 335545133L},
         QStringLiteral("Сервер базы данных остановлен.\nПовторите, когда администратор снова "
                        "запустит его.")},
        {{isc_att_shutdown, 335545132L},
         QStringLiteral("База данных закрыта администратором.\nПовторите, когда администратор "
                        "снова откроет её.")},
        {{isc_att_shutdown, 335545130L},
         QStringLiteral("Администратор базы данных закрыл подключение.\nПовторите.")},
        {{isc_att_shutdown, 335545131L},
         QStringLiteral("Сервер закрыл подключение, простоявшее без работы.\nПовторите.")},
        {{isc_io_error, isc_io_open_err}, NoDatabaseFile},
        {{isc_deadlock, isc_update_conflict, isc_concurrent_transaction}, ChangedOrHeld},
        // "deadlock" alone is a deadlock: its advice is said where nothing particular follows.
        {{isc_deadlock}, Deadlock},
        {{isc_deadlock, isc_lock_timeout}, BusyTooLong},
        {{isc_dsql_error, isc_sqlerr, isc_dsql_relation_err}, NotTheHostDatabase},
        // A file that fails to be written is no missing file.
        {{isc_io_error, isc_io_write_err}, QString()},
        {{isc_dsql_error, isc_sqlerr}, QString()},
        {{}, QString()},
    };
    for (const auto& each : cases) {
        const EIBError error(QStringLiteral("engine text"), 0,
                             each.codes.empty() ? 0 : each.codes.front(), each.codes);
        EXPECT_EQ(ErrorAdvice(error), each.advice) << each.codes.size();
    }
}

// The engine names the on-disk structure found in the file, then its own: the version that
// wrote the file is named, and what to do depends on whether it is older or newer.
TEST(ErrorAdvice, NamesTheVersionOfADatabaseTheEngineDoesNotOpen) {
    const struct {
        std::vector<long> codes;
        std::vector<long> numbers;
        QString advice;
    } cases[] = {
        {{isc_wrong_ods}, {12, 0, 13, 0}, OlderVersion(QStringLiteral("Firebird 3"))},
        {{isc_wrong_ods}, {11, 2, 12, 2}, OlderVersion(QStringLiteral("Firebird 2"))},
        {{isc_wrong_ods}, {10, 1, 12, 2}, OlderVersion(QStringLiteral("Firebird 1"))},
        {{isc_wrong_ods}, {9, 1, 13, 0}, OlderVersion(QStringLiteral("прежней версии Firebird"))},
        {{isc_wrong_ods}, {13, 0, 12, 2}, NewerVersion(QStringLiteral("Firebird 4"))},
        // Firebird 5 keeps the major number of Firebird 4.
        {{isc_wrong_ods}, {13, 1, 13, 0}, NewerVersion(QStringLiteral("Firebird 5"))},
        {{isc_wrong_ods}, {14, 0, 13, 1}, NewerVersion(QStringLiteral("новой версии Firebird"))},
        // Numbers of another code say nothing of the file.
        {{isc_io_error, isc_wrong_ods}, {12, 0, 13, 0}, OtherVersion},
        {{isc_wrong_ods}, {}, OtherVersion},
    };
    for (const auto& each : cases) {
        EIBError error(QStringLiteral("engine text"), 0, each.codes.front(), each.codes);
        error.Numbers = each.numbers;
        error.DatabaseName = QStringLiteral("/var/lib/zhtl/db/ZHTL.IB");
        error.Paths = QStringList{error.DatabaseName};
        EXPECT_EQ(ErrorAdvice(error), each.advice) << each.numbers.size();
        EXPECT_FALSE(DatabaseUnreachable(error));
    }
}

// A deletion that failed rolled back whole, which the user reads first.
TEST(ErrorAdvice, AFailedDeletionSaysFirstThatNothingWasDeleted) {
    // The engine's text holds a line break of its own, "\r\n", which has to come through as it is.
    const EIBError conflict(QStringLiteral("deadlock\r\nupdate conflicts with concurrent update"),
                            0, isc_deadlock, {isc_deadlock, isc_update_conflict});
    EXPECT_EQ(FailedDeletionMessage(conflict), QStringLiteral("Ничего не удалено.\n") +
                                                   ChangedOrHeld + QStringLiteral("\n\n") +
                                                   conflict.Message);
    // With no advice to give, a general explanation takes its place, so the user still learns that
    // nothing was deleted and whom to show the message to.
    const Exception unexplained(QStringLiteral("engine text"));
    EXPECT_EQ(FailedDeletionMessage(unexplained),
              QStringLiteral("Ничего не удалено.\nУдаление не удалось по причине, указанной "
                             "ниже.\nПокажите это сообщение администратору базы данных.\n\n"
                             "engine text"));
}

// The connection string tried, as the user can read it on one line, after the advice and
// before the engine's text, which may name it otherwise or not at all.
TEST(ErrorAdvice, AFailureOfADatabaseNamesIt) {
    EIBError refused(QStringLiteral("Your user name and password are not defined"), 0, isc_login,
                     {isc_login});
    refused.DatabaseName = QStringLiteral("srv:/zhtl\r\tbase.ib");
    EXPECT_EQ(AdvisedMessage(refused),
              WrongLogin + QStringLiteral("\nБаза данных: srv:/zhtl\\r\\tbase.ib\n\n") +
                  refused.Message);
    EXPECT_EQ(FailedDeletionMessage(refused),
              QStringLiteral("Ничего не удалено.\n") + WrongLogin +
                  QStringLiteral("\nБаза данных: srv:/zhtl\\r\\tbase.ib\n\n") + refused.Message);
    // The program's own refusal of a name, in Russian already.
    EIBError own(QStringLiteral("Путь к базе данных содержит нулевой символ"));
    own.DatabaseName = QStringLiteral("a.fdb");
    EXPECT_EQ(AdvisedMessage(own), own.Message + QStringLiteral("\nБаза данных: a.fdb"));
    // What is not about a database names none.
    const Exception settings(QStringLiteral("Не удалось записать файл настроек /x/data.ini"));
    EXPECT_EQ(AdvisedMessage(settings), settings.Message);
}

// The engine's English text alone would leave the user without a word he reads.
TEST(ErrorAdvice, AFailureOfTheLibraryWithoutAdviceIsSaidInRussianFirst) {
    EIBError unexplained(QStringLiteral("Firebird::string - length exceeds predefined limit"), 0,
                         isc_random, {isc_random});
    unexplained.DatabaseName = QStringLiteral("srv:/zhtl.ib");
    EXPECT_EQ(AdvisedMessage(unexplained),
              QStringLiteral("Ошибка базы данных.\nПричина указана ниже; покажите это сообщение "
                             "администратору базы данных.\nБаза данных: srv:/zhtl.ib\n\n") +
                  unexplained.Message);
}

// A path longer than any is shown cut, with its length: the box stays one a person can read.
TEST(ErrorAdvice, AVeryLongConnectionStringIsShownCut) {
    EIBError failure(QStringLiteral("engine text"));
    failure.DatabaseName = QStringLiteral("/") + QString(1000000, QLatin1Char('a'));
    const QString line = DatabaseLine(failure);
    EXPECT_LT(line.size(), 400);
    EXPECT_TRUE(line.startsWith(QStringLiteral("База данных: /aaaa"))) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QStringLiteral("aaa (1000001 символов)"))) << line.toStdString();
}

// Refused before the library is asked, which would say only "Firebird::string - length
// exceeds predefined limit".
TEST(ErrorAdvice, ANameLongerThanTheLibraryTakesIsRefusedInRussian) {
    const QTemporaryDir dir;
    IbxConnection connection;
    const QString name = dir.filePath(QString(TIBDatabase::MaxNameBytes, QLatin1Char('a')));
    try {
        connection.Open(name);
        FAIL() << "the name was taken";
    } catch (const EIBError& error) {
        EXPECT_TRUE(AdvisedMessage(error).startsWith(
            QStringLiteral("Путь к базе данных слишком длинный: %1 байт, а Firebird принимает не "
                           "больше 65534.\nПроверьте путь к базе данных в настройках.\nБаза "
                           "данных: ")
                .arg(name.toUtf8().size())))
            << AdvisedMessage(error).left(300).toStdString();
    }
}

// A database that could not be reached at all, told from one that refused or failed: a
// scheduler retries the one and reports the other.
TEST(ErrorAdvice, TellsAnUnreachableDatabaseFromOneThatRefused) {
    const struct {
        std::vector<long> codes;
        bool unreachable;
    } cases[] = {
        {{isc_network_error, isc_net_read_err}, true},
        {{isc_net_connect_err}, true},
        {{isc_conn_lost}, true},
        {{isc_net_server_shutdown}, true},
        {{isc_att_shutdown, 335545133L}, true},
        {{isc_att_shutdown, 335545130L}, true},
        // The server answered: the file, the login or the rows are wrong.
        {{isc_io_error, isc_io_open_err}, false},
        {{isc_login}, false},
        {{isc_lock_conflict, isc_lock_timeout}, false},
        {{isc_cancelled}, false},
        {{}, false},
    };
    for (const auto& each : cases) {
        const EIBError error(QStringLiteral("engine text"), 0,
                             each.codes.empty() ? 0 : each.codes.front(), each.codes);
        EXPECT_EQ(DatabaseUnreachable(error), each.unreachable) << error.IBErrorCode;
    }
    EXPECT_TRUE(DatabaseUnreachable(EIBNoAnswer(std::chrono::seconds(15))));
    EXPECT_FALSE(DatabaseUnreachable(Exception(QStringLiteral("data.ini"))));
}

// The file a server cannot open is the server's business: what this machine refused is told
// only for a file the embedded engine opened here (EmbeddedUsersTest causes each refusal).
TEST(ErrorAdvice, NamesWhatTheMachineRefusedOnlyForALocalFile) {
    const struct {
        // The form of the name decides: a bare path is a file opened here, while a host before the
        // colon, with or without a port, means a server opened it.
        QString databaseName;
        QString advice;
    } cases[] = {
        {QStringLiteral("/srv/zhtl.fdb"),
         QStringLiteral("Нет прав на чтение и запись файла базы данных /srv/zhtl.fdb.\nПопросите "
                        "администратора дать вам эти права или откройте базу через сервер: "
                        "localhost:/srv/zhtl.fdb.")},
        {QStringLiteral("zhtl:/srv/zhtl.fdb"), NoDatabaseFile},
        {QStringLiteral("localhost/3050:/srv/zhtl.fdb"), NoDatabaseFile},
    };
    for (const auto& each : cases) {
        // Codes, system error and path are the same in every case, so the database name is the one
        // thing that can change the advice.
        EIBError error(QStringLiteral("engine text"), 0, isc_io_error,
                       {isc_io_error, isc_io_open_err});
        error.OsError = EACCES;
        error.Paths = QStringList{QStringLiteral("/srv/zhtl.fdb")};
        error.DatabaseName = each.databaseName;
        EXPECT_EQ(ErrorAdvice(error), each.advice) << each.databaseName.toStdString();
    }
}

// The advice differs from the one for an unreachable server by also pointing to the server name
// and port. The 15 seconds given to the exception return in its own message, after the blank line.
TEST(ErrorAdvice, AServerThatGivesNoAnswerIsToBeCheckedAsTheServerAndThePathSay) {
    const EIBNoAnswer silent(std::chrono::seconds(15));
    EXPECT_EQ(
        AdvisedMessage(silent),
        QStringLiteral("Сервер базы данных не отвечает.\nПроверьте, что сервер запущен и сеть "
                       "до него работает, или имя сервера и порт в пути к базе данных в "
                       "настройках, и повторите.\n\nСервер базы данных не ответил за 15 "
                       "секунд"));
}

// Without advice the message stands alone, with no blank lines before it. That holds for an
// ordinary exception and for a database error made from a text alone.
TEST(ErrorAdvice, AFailureWithoutAdviceKeepsItsMessageAlone) {
    const Exception plain(QStringLiteral("Не удалось записать data.ini"));
    EXPECT_EQ(ErrorAdvice(plain), QString());
    EXPECT_EQ(AdvisedMessage(plain), plain.Message);
    const EIBError ours(QStringLiteral("База данных не подключена"));
    EXPECT_EQ(AdvisedMessage(ours), ours.Message);
}

} // namespace
