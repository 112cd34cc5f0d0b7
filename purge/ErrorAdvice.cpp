#include "purge/ErrorAdvice.h"

#include "platform/ibx/EIBError.h"
#include "platform/ibx/EIBTimeout.h"

#include <algorithm>
#include <ibase.h>
#include <initializer_list>
#include <iterator>

namespace {

struct Advice {
    std::initializer_list<long> codes;
    const char16_t* text;
    // Whether it says that the database could not be reached at all.
    bool unreachable = false;
};

// What happened in a short first line, which a one-line label shows whole, then what to do.
// The codes say first what failed, later why: the first code that has advice gives it. A
// general code such as "Dynamic SQL Error" or "I/O error" has none of its own, so that the
// particular one after it decides.
const Advice Advices[] = {
    {{isc_network_error, isc_net_connect_err, isc_net_connect_listen_err, isc_net_lookup_err,
      isc_net_read_err, isc_net_write_err, isc_conn_lost, isc_lost_db_connection, isc_att_shutdown,
      isc_net_server_shutdown},
     u"Сервер базы данных недоступен.\nПроверьте, что сервер запущен и сеть до него работает, "
     u"и повторите.",
     true},
    {{isc_io_open_err, isc_bad_db_format, isc_wrong_ods},
     u"База данных не найдена.\nПроверьте путь к базе данных в настройках: файла нет, он "
     u"недоступен или это не база данных."},
    {{isc_login}, u"Неверный логин или пароль.\nПроверьте их в настройках."},
    {{isc_no_priv},
     u"Нет прав на таблицы базы данных.\nУкажите в настройках пользователя, которому "
     u"разрешено удалять записи, или обратитесь к администратору базы данных."},
    {{isc_lock_conflict, isc_deadlock, isc_update_conflict, isc_lock_timeout,
      isc_concurrent_transaction},
     u"Записи заняты другим пользователем базы данных. Повторите удаление позже."},
    {{isc_dsql_relation_err, isc_dsql_field_err},
     u"Это не база данных ЖТЛ.\nВ ней нет нужной таблицы или поля. Проверьте путь к базе "
     u"данных в настройках."},
    {{isc_cancelled}, u"Операция прервана.\nПовторите её."},
};

const Advice* AdviceFor(long code) {
    const auto* found =
        std::find_if(std::begin(Advices), std::end(Advices), [code](const Advice& advice) {
            return std::find(advice.codes.begin(), advice.codes.end(), code) != advice.codes.end();
        });
    return found == std::end(Advices) ? nullptr : found;
}

const Advice* AdviceFor(const Exception& error) {
    const auto* failure = dynamic_cast<const EIBError*>(&error);
    if (!failure)
        return nullptr;
    const auto advised = std::find_if(failure->ErrorCodes.begin(), failure->ErrorCodes.end(),
                                      [](long code) { return AdviceFor(code) != nullptr; });
    return advised == failure->ErrorCodes.end() ? nullptr : AdviceFor(*advised);
}

} // namespace

QString ErrorAdvice(const Exception& error) {
    const Advice* advice = AdviceFor(error);
    return advice ? QString::fromUtf16(advice->text) : QString();
}

bool DatabaseUnreachable(const Exception& error) {
    if (dynamic_cast<const EIBTimeout*>(&error))
        return true;
    const Advice* advice = AdviceFor(error);
    return advice && advice->unreachable;
}

QString AdvisedMessage(const Exception& error) {
    const QString advice = ErrorAdvice(error);
    if (advice.isEmpty())
        return error.Message;
    return advice + QStringLiteral("\n\n") + error.Message;
}
