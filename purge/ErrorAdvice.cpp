#include "purge/ErrorAdvice.h"

#include "platform/ibx/EIBError.h"
#include "platform/ibx/EIBNoAnswer.h"
#include "platform/ibx/EngineLockFolder.h"
#include "purge/PurgeTexts.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <ibase.h>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace {

// Codes that Firebird 4 adds after "connection shutdown" to tell why; an older client library
// has neither names nor texts for them ("unknown ISC error …"), but the advice knows them.
constexpr long KilledByTheAdministrator = 335545130L;
constexpr long IdleTooLong = 335545131L;
constexpr long DatabaseShutDown = 335545132L;
constexpr long EngineShutDown = 335545133L;

struct Advice {
    std::initializer_list<long> codes;
    const char16_t* text;
    // Whether it says that the database could not be reached at all.
    bool unreachable = false;
    // Said only where no code of the failure has advice of its own: the engine puts such a
    // code before the particular one ("deadlock" before "update conflicts").
    bool general = false;
};

// What happened in a short first line, which a one-line label shows whole, then what to do.
// The codes say first what failed, later why: the first code that has advice gives it. A
// general code such as "Dynamic SQL Error" or "I/O error" has none of its own, so that the
// particular one after it decides.
const Advice Advices[] = {
    {{isc_network_error, isc_net_connect_err, isc_net_connect_listen_err, isc_net_lookup_err,
      isc_net_read_err, isc_net_write_err, isc_conn_lost, isc_lost_db_connection,
      isc_net_server_shutdown},
     u"Сервер базы данных недоступен.\nПроверьте, что сервер запущен и сеть до него работает, "
     u"и повторите.",
     true},
    // "Connection shutdown", and after it, from Firebird 4 on, why.
    {{isc_att_shutdown},
     u"Сервер базы данных недоступен.\nПроверьте, что сервер запущен и сеть до него работает, "
     u"и повторите.",
     true,
     true},
    {{EngineShutDown},
     u"Сервер базы данных остановлен.\nПовторите, когда администратор снова запустит его.",
     true},
    {{DatabaseShutDown},
     u"База данных закрыта администратором.\nПовторите, когда администратор снова откроет её.",
     true},
    {{KilledByTheAdministrator},
     u"Администратор базы данных закрыл подключение.\nПовторите.",
     true},
    {{IdleTooLong}, u"Сервер закрыл подключение, простоявшее без работы.\nПовторите.", true},
    {{isc_io_open_err, isc_bad_db_format},
     u"База данных не найдена.\nПроверьте путь к базе данных в настройках: файла нет, он "
     u"недоступен или это не база данных."},
    {{isc_login}, u"Неверный логин или пароль.\nПроверьте их в настройках."},
    {{isc_no_priv},
     u"Нет прав на таблицы базы данных.\nУкажите в настройках пользователя, которому "
     u"разрешено удалять записи, или обратитесь к администратору базы данных."},
    // Firebird 3 reports a row held past the lock timeout as an update conflict too.
    {{isc_update_conflict},
     u"Другой пользователь базы данных изменил удаляемые записи или занял их.\nПовторите "
     u"удаление, а если записи заняты — позже, когда он закончит работу с ними."},
    // Waiting for others to end their work ran out: a table reserved, a lock without waiting.
    {{isc_lock_timeout, isc_lock_conflict},
     u"Записи заняты другими пользователями базы данных дольше, чем удаление может ждать.\n"
     u"Повторите удаление позже, когда они закончат работу с ними."},
    {{isc_foreign_key},
     u"На удаляемые записи ссылаются другие записи базы данных.\nТакие записи удалить нельзя; "
     u"обратитесь к администратору базы данных."},
    {{isc_deadlock},
     u"Удаление и работа другого пользователя базы данных помешали друг другу.\nПовторите "
     u"удаление.",
     false,
     true},
    {{isc_dsql_relation_err, isc_dsql_field_err},
     u"Это не база данных ЖТЛ.\nВ ней нет нужной таблицы или поля. Проверьте путь к базе "
     u"данных в настройках."},
    {{isc_cancelled}, u"Операция прервана.\nПовторите её."},
};

// A server that takes the connection and says nothing may be busy or cut off, or what listens
// there may be no database server at all.
const char16_t* const NoAnswer =
    u"Сервер базы данных не отвечает.\nПроверьте, что сервер запущен и сеть до него работает, или "
    u"имя сервера и порт в пути к базе данных в настройках, и повторите.";

const Advice* AdviceFor(long code, bool general) {
    const auto* found =
        std::find_if(std::begin(Advices), std::end(Advices), [code, general](const Advice& advice) {
            return advice.general == general &&
                   std::find(advice.codes.begin(), advice.codes.end(), code) != advice.codes.end();
        });
    return found == std::end(Advices) ? nullptr : found;
}

const Advice* AdviceFor(const EIBError& failure, bool general) {
    const auto advised =
        std::find_if(failure.ErrorCodes.begin(), failure.ErrorCodes.end(),
                     [general](long code) { return AdviceFor(code, general) != nullptr; });
    return advised == failure.ErrorCodes.end() ? nullptr : AdviceFor(*advised, general);
}

const Advice* AdviceFor(const EIBError& failure) {
    const Advice* particular = AdviceFor(failure, false);
    return particular ? particular : AdviceFor(failure, true);
}

const QString NothingDeleted = QStringLiteral("Ничего не удалено.");
const QString UnexplainedFailure =
    QStringLiteral("Ошибка базы данных.\nПричина указана ниже; покажите это сообщение "
                   "администратору базы данных.");
const QString UnexplainedDeletionFailure =
    QStringLiteral("Удаление не удалось по причине, указанной ниже.\nПокажите это сообщение "
                   "администратору базы данных.");

bool Has(const EIBError& failure, long code) {
    return std::find(failure.ErrorCodes.begin(), failure.ErrorCodes.end(), code) !=
           failure.ErrorCodes.end();
}

bool IsLocal(const QString& databaseName) {
    return !databaseName.isEmpty() &&
           (databaseName.startsWith(QLatin1Char('/')) || !databaseName.contains(QLatin1Char(':')));
}

bool InLockFolder(const QString& path) {
    const QString folder = EngineLockFolder::InUse();
    const QString cleaned = QDir::cleanPath(path);
    return cleaned == folder || QFileInfo(cleaned).path() == folder;
}

// What this machine refused the embedded engine, which only its administrator can put right:
// the lock folder, the file's rights, the file held by another process. The folder or file
// first, then what to do, the server among it, which opens the file with rights of its own.
QString MachineRefusal(const EIBError& failure) {
    if (!IsLocal(failure.DatabaseName))
        return QString();
    const QString database = QFileInfo(failure.DatabaseName).absoluteFilePath();
    const bool refused = failure.OsError == EACCES || failure.OsError == EPERM;
    if (refused && std::any_of(failure.Paths.begin(), failure.Paths.end(), InLockFolder)) {
        return QStringLiteral("Нет доступа к папке блокировок Firebird %1.\nПопросите "
                              "администратора включить вас в группу firebird или откройте базу "
                              "через сервер: localhost:%2.")
            .arg(EngineLockFolder::InUse(), database);
    }
    if (failure.Paths.isEmpty())
        return QString();
    const QString& file = failure.Paths.front();
    if ((refused && Has(failure, isc_io_open_err)) || Has(failure, isc_no_priv)) {
        return QStringLiteral("Нет прав на чтение и запись файла базы данных %1.\nПопросите "
                              "администратора дать вам эти права или откройте базу через "
                              "сервер: localhost:%1.")
            .arg(file);
    }
    if (Has(failure, isc_already_opened)) {
        return QStringLiteral("Файл базы данных %1 открыт другой программой.\nПовторите, когда "
                              "она его закроет, или откройте базу через сервер: localhost:%1.")
            .arg(file);
    }
    return QString();
}

// The Firebird that writes an on-disk structure; empty for one it has no name for here.
QString FirebirdWriting(long major, long minor) {
    switch (major) {
    case 10:
        return QStringLiteral("Firebird 1");
    case 11:
        return QStringLiteral("Firebird 2");
    case 12:
        return QStringLiteral("Firebird 3");
    case 13:
        return minor == 0 ? QStringLiteral("Firebird 4") : QStringLiteral("Firebird 5");
    default:
        return QString();
    }
}

// A file whose on-disk structure the engine does not open, after an upgrade of Firebird, or
// brought from a machine with another. Only the version that wrote it reads it: an older
// file is carried over by its backup, a newer one is not.
QString OtherVersionAdvice(const EIBError& failure) {
    const std::vector<long>& numbers = failure.Numbers;
    if (failure.IBErrorCode != isc_wrong_ods || numbers.size() < 4) {
        return QStringLiteral("База данных создана другой версией Firebird.\nОткройте базу через "
                              "сервер той версии Firebird, которой она создана, или сделайте её "
                              "резервную копию программой gbak той версии и восстановите её "
                              "программой gbak этой.");
    }
    const std::pair found{numbers[0], numbers[1]};
    const std::pair opened{numbers[2], numbers[3]};
    const QString writer = FirebirdWriting(found.first, found.second);
    if (found < opened) {
        return QStringLiteral("База данных создана прежней версией Firebird.\nЭтот Firebird её "
                              "не открывает: сделайте резервную копию базы программой gbak %1 и "
                              "восстановите её программой gbak этой версии или откройте базу "
                              "через сервер %1.")
            .arg(writer.isEmpty() ? QStringLiteral("прежней версии Firebird") : writer);
    }
    return QStringLiteral("База данных создана более новой версией Firebird.\nЭтот Firebird её "
                          "не открывает: откройте базу через сервер %1.")
        .arg(writer.isEmpty() ? QStringLiteral("новой версии Firebird") : writer);
}

QString WithDatabaseLine(const QString& text, const Exception& error) {
    const QString line = DatabaseLine(error);
    return line.isEmpty() ? text : text + QLatin1Char('\n') + line;
}

// The client library's own failures come with its codes and its English text.
bool FromTheLibrary(const Exception& error) {
    const auto* failure = dynamic_cast<const EIBError*>(&error);
    return failure && !failure->ErrorCodes.empty();
}
} // namespace

QString ErrorAdvice(const Exception& error) {
    if (dynamic_cast<const EIBNoAnswer*>(&error))
        return QString::fromUtf16(NoAnswer);
    const auto* failure = dynamic_cast<const EIBError*>(&error);
    if (!failure)
        return QString();
    const QString refusal = MachineRefusal(*failure);
    if (!refusal.isEmpty())
        return refusal;
    if (Has(*failure, isc_wrong_ods))
        return OtherVersionAdvice(*failure);
    const Advice* advice = AdviceFor(*failure);
    return advice ? QString::fromUtf16(advice->text) : QString();
}

bool DatabaseUnreachable(const Exception& error) {
    if (dynamic_cast<const EIBNoAnswer*>(&error))
        return true;
    const auto* failure = dynamic_cast<const EIBError*>(&error);
    const Advice* advice = failure ? AdviceFor(*failure) : nullptr;
    return advice && advice->unreachable;
}

QString DatabaseLine(const Exception& error) {
    const auto* failure = dynamic_cast<const EIBError*>(&error);
    if (!failure || failure->DatabaseName.isEmpty())
        return QString();
    return QStringLiteral("База данных: ") + ConnectionText(failure->DatabaseName);
}

QString FailedDeletionMessage(const Exception& error) {
    const QString advice = ErrorAdvice(error);
    return WithDatabaseLine(NothingDeleted + QLatin1Char('\n') +
                                (advice.isEmpty() ? UnexplainedDeletionFailure : advice),
                            error) +
           QStringLiteral("\n\n") + error.Message;
}

QString AdvisedMessage(const Exception& error) {
    QString advice = ErrorAdvice(error);
    if (advice.isEmpty() && FromTheLibrary(error))
        advice = UnexplainedFailure;
    if (advice.isEmpty())
        return WithDatabaseLine(error.Message, error);
    return WithDatabaseLine(advice, error) + QStringLiteral("\n\n") + error.Message;
}
