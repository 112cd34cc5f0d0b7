#include "purge/ErrorAdvice.h"

#include "platform/ibx/EIBError.h"

#include <ibase.h>
#include <initializer_list>

namespace {

struct Advice {
    std::initializer_list<long> codes;
    const char16_t* text;
};

// The codes say first what failed, later why: the first code that has advice gives it. A
// general code such as "Dynamic SQL Error" or "I/O error" has none of its own, so that the
// particular one after it decides.
const Advice Advices[] = {
    {{isc_network_error, isc_net_connect_err, isc_net_connect_listen_err, isc_net_lookup_err,
      isc_net_read_err, isc_net_write_err, isc_conn_lost, isc_lost_db_connection, isc_att_shutdown,
      isc_net_server_shutdown},
     u"Сервер базы данных недоступен или не отвечает. Проверьте, что сервер и сеть до него "
     u"работают, и повторите."},
    {{isc_io_open_err, isc_bad_db_format, isc_wrong_ods},
     u"Файл базы данных не найден, недоступен или не является базой данных. Проверьте путь к "
     u"базе данных в настройках."},
    {{isc_login}, u"Неверный логин или пароль. Проверьте их в настройках."},
    {{isc_no_priv},
     u"Нет прав на таблицы базы данных. Укажите в настройках пользователя, которому разрешено "
     u"удалять записи, или обратитесь к администратору базы данных."},
    {{isc_lock_conflict, isc_deadlock, isc_update_conflict, isc_lock_timeout,
      isc_concurrent_transaction},
     u"Записи заняты другим пользователем базы данных. Повторите удаление позже."},
    {{isc_dsql_relation_err, isc_dsql_field_err},
     u"В базе данных нет нужной таблицы или поля: это не база данных ЖТЛ. Проверьте путь к "
     u"базе данных в настройках."},
    {{isc_cancelled}, u"Операция прервана, не завершившись. Повторите её."},
};

const char16_t* AdviceFor(long code) {
    for (const Advice& advice : Advices)
        for (const long known : advice.codes)
            if (known == code)
                return advice.text;
    return nullptr;
}

} // namespace

QString ErrorAdvice(const Exception& error) {
    const auto* failure = dynamic_cast<const EIBError*>(&error);
    if (!failure)
        return QString();
    for (const long code : failure->ErrorCodes)
        if (const char16_t* text = AdviceFor(code))
            return QString::fromUtf16(text);
    return QString();
}

QString AdvisedMessage(const Exception& error) {
    const QString advice = ErrorAdvice(error);
    if (advice.isEmpty())
        return error.Message;
    return advice + QStringLiteral("\n\n") + error.Message;
}
