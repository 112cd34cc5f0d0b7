/*
 * Turns the command line into a PurgeOrder or throws EUsage with the reason. Parse works in two
 * passes: ReadOptions splits the arguments into a map of names and values, knowing only which
 * options exist and which take a value; then the action is settled, and it decides which of the
 * other options are allowed and what they mean. An option has to be listed in IsFlag or in
 * TakesValue, or the first pass refuses it as unknown.
 */
#include "console/PurgeArguments.h"

#include "console/EUsage.h"

#include <QRegularExpression>
#include <map>

namespace {

const QString CountOption = QStringLiteral("--count");
const QString DeleteOption = QStringLiteral("--delete");
const QString FromOption = QStringLiteral("--from");
const QString ToOption = QStringLiteral("--to");
const QString OlderThanOption = QStringLiteral("--older-than");
const QString YesOption = QStringLiteral("--yes");
const QString SettingsOption = QStringLiteral("--settings");
const QString ArchiveOption = QStringLiteral("--archive");
const QString RestoreOption = QStringLiteral("--restore");

// This list and that of TakesValue must not overlap: ReadOptions asks TakesValue first, so a flag
// listed in both would demand a value.
bool IsFlag(const QString& option) {
    return option == CountOption || option == DeleteOption || option == YesOption;
}

// Each option once, with its value (empty for a flag).
std::map<QString, QString> ReadOptions(const QStringList& arguments) {
    std::map<QString, QString> options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!argument.startsWith(QStringLiteral("--")))
            throw EUsage(QStringLiteral("Лишний аргумент: %1.").arg(argument));
        // Only the first equals sign splits: --archive=a=b gives the value a=b.
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? argument : argument.left(equals);
        QString value;
        // A value may also be the next argument, which ++i then steps over. It is taken whatever
        // it looks like: in "--from --to 31.01.2024" the value of --from is "--to", and the date
        // is then refused as a stray argument.
        if (PurgeArguments::TakesValue(name)) {
            if (equals >= 0)
                value = argument.mid(equals + 1);
            else if (i + 1 < arguments.size())
                value = arguments[++i];
            else
                throw EUsage(QStringLiteral("Параметру %1 нужно значение.").arg(name));
        } else if (!PurgeArguments::Names(name)) {
            throw EUsage(QStringLiteral("Неизвестный параметр: %1.").arg(name));
        } else if (equals >= 0) {
            // The sign alone is enough for the refusal, so "--yes=" is refused as well.
            throw EUsage(QStringLiteral("Параметр %1 не принимает значения.").arg(name));
        }
        // emplace keeps an entry that is already there and returns false, so a repeated option is
        // refused even when both values are equal.
        if (!options.emplace(name, value).second)
            throw EUsage(QStringLiteral("Параметр %1 указан дважды.").arg(name));
    }
    return options;
}

QDate ReadDate(const QString& option, const QString& text) {
    // The pattern and the calendar are checked apart: 1.2.2024 fails the pattern, 31.02.2024
    // passes it but is no real day. Both end as an invalid date and get the same refusal.
    static const QRegularExpression form(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d\\d\\d\\d$"));
    const QDate date = form.match(text).hasMatch()
                           ? QDate::fromString(text, QStringLiteral("dd.MM.yyyy"))
                           : QDate();
    if (!date.isValid())
        throw EUsage(QStringLiteral("Неверная дата для %1: «%2». Нужна дата вида ДД.ММ.ГГГГ.")
                         .arg(option, text));
    return date;
}

int ReadMonths(const QString& text) {
    // Four digits at most cannot overflow an int. Anything else, such as "-3" or an empty text,
    // becomes 0 and falls under the same refusal as a number out of range.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,4}$"));
    const int months = digits.match(text).hasMatch() ? text.toInt() : 0;
    if (months < 1 || months > PurgeArguments::MaximumMonths)
        throw EUsage(QStringLiteral("Число месяцев для %1 — целое от 1 до %2, а не «%3».")
                         .arg(OlderThanOption)
                         .arg(PurgeArguments::MaximumMonths)
                         .arg(text));
    return months;
}

// --count has two roles: alone it is the action, beside --restore it turns the restore into a mere
// count. That pair is therefore settled before --count and --delete are weighed against each
// other.
PurgeAction ReadAction(const std::map<QString, QString>& options) {
    const bool count = options.count(CountOption) > 0;
    const bool remove = options.count(DeleteOption) > 0;
    const bool restore = options.count(RestoreOption) > 0;
    if (restore && !remove)
        return count ? PurgeAction::RestoreCount : PurgeAction::Restore;
    // Equal means neither or both: no action at all, or --count together with --delete. Past this
    // check a --restore can only stand beside --delete.
    if (count == remove)
        throw EUsage(QStringLiteral("Укажите одно из трёх: %1, %2 или %3.")
                         .arg(CountOption, DeleteOption, RestoreOption));
    if (restore)
        throw EUsage(
            QStringLiteral("%1 и %2 вместе не указываются.").arg(DeleteOption, RestoreOption));
    return count ? PurgeAction::Count : PurgeAction::Delete;
}

bool Restores(PurgeAction action) {
    return action == PurgeAction::Restore || action == PurgeAction::RestoreCount;
}

// The archive's period is its own: a restore takes none.
void RefuseRangeOfRestore(const std::map<QString, QString>& options) {
    for (const QString& range : {FromOption, ToOption, OlderThanOption})
        if (options.count(range) > 0)
            throw EUsage(QStringLiteral("Период восстановления — период архива: %1 не "
                                        "указывается с %2.")
                             .arg(range, RestoreOption));
}

// A file option's value, which may not be empty.
QString ReadFile(const std::map<QString, QString>& options, const QString& option) {
    // The option must be in the map, or at() throws: Parse looks for it first, and for --restore
    // ReadAction has already found it. An empty value comes from "--settings=", for example; let
    // through, it would read as no file named, and the program's own settings would be used.
    const QString& file = options.at(option);
    if (file.isEmpty())
        throw EUsage(QStringLiteral("Параметру %1 нужно значение.").arg(option));
    return file;
}

// Fills in either OlderThanMonths or both First and Last, never a mix: an age is refused even
// beside a single bound, and one bound without the other is refused too.
void ReadRange(const std::map<QString, QString>& options, PurgeOrder& order) {
    const bool from = options.count(FromOption) > 0;
    const bool to = options.count(ToOption) > 0;
    const bool age = options.count(OlderThanOption) > 0;
    if (age && (from || to))
        throw EUsage(QStringLiteral("Период задаётся либо %1 и %2, либо %3.")
                         .arg(FromOption, ToOption, OlderThanOption));
    if (age) {
        order.OlderThanMonths = ReadMonths(options.at(OlderThanOption));
        return;
    }
    if (!from || !to)
        throw EUsage(QStringLiteral("Укажите период: %1 и %2 или %3.")
                         .arg(FromOption, ToOption, OlderThanOption));
    order.First = ReadDate(FromOption, options.at(FromOption));
    order.Last = ReadDate(ToOption, options.at(ToOption));
    // Equal days pass and make a period of one day, as both ends are included.
    if (order.First > order.Last)
        throw EUsage(QStringLiteral("Неверный период: первый день %1 позже последнего %2.")
                         .arg(options.at(FromOption), options.at(ToOption)));
}

} // namespace

bool PurgeArguments::Names(const QString& option) {
    return IsFlag(option) || TakesValue(option);
}

// --restore is an action and still takes a value, the archive to read.
bool PurgeArguments::TakesValue(const QString& option) {
    return option == FromOption || option == ToOption || option == OlderThanOption ||
           option == SettingsOption || option == ArchiveOption || option == RestoreOption;
}

PurgeOrder PurgeArguments::Parse(const QStringList& arguments) {
    const std::map<QString, QString> options = ReadOptions(arguments);
    PurgeOrder order;
    order.Action = ReadAction(options);
    // The action comes first because it decides whether a period is required or forbidden.
    if (Restores(order.Action)) {
        RefuseRangeOfRestore(options);
        order.ArchiveFile = ReadFile(options, RestoreOption);
    } else {
        ReadRange(options, order);
    }
    order.Yes = options.count(YesOption) > 0;
    // "--restore FILE --count --yes" is refused here too, since its action is RestoreCount and not
    // Restore.
    if (order.Yes && order.Action != PurgeAction::Delete && order.Action != PurgeAction::Restore)
        throw EUsage(
            QStringLiteral("%1 — только для %2 и %3.").arg(YesOption, DeleteOption, RestoreOption));
    // ArchiveFile serves both directions: the archive to read for a restore, the one to write for
    // a deletion. As --archive is refused for all but a deletion, it cannot replace the file given
    // with --restore.
    if (options.count(ArchiveOption) > 0) {
        if (order.Action != PurgeAction::Delete)
            throw EUsage(QStringLiteral("%1 — только для %2.").arg(ArchiveOption, DeleteOption));
        order.ArchiveFile = ReadFile(options, ArchiveOption);
    }
    if (options.count(SettingsOption) > 0)
        order.SettingsFile = ReadFile(options, SettingsOption);
    return order;
}

// The limit of 1200 months, the ten seconds and the exit codes are plain text here, not built from
// the constants or from ExitStatus, so a change to those has to be repeated in this text.
QString PurgeArguments::Usage() {
    return QStringLiteral(
        "Подсчёт и удаление без окна и без дисплея, как в окне:\n"
        "  rpo-purge --count ПЕРИОД [--settings ФАЙЛ]\n"
        "  rpo-purge --delete ПЕРИОД [--yes] [--archive АРХИВ] [--settings ФАЙЛ]\n"
        "  rpo-purge --restore АРХИВ [--yes | --count] [--settings ФАЙЛ]\n"
        "\n"
        "  --count             показать, сколько РПО и переводов периода можно удалить\n"
        "  --delete            удалить их вместе с суммами платежей РПО в одной транзакции:\n"
        "                      всё или ничего\n"
        "  --archive АРХИВ     сохранить всё удаляемое в новый файл АРХИВ (база данных\n"
        "                      Firebird); если его не записать, не удаляется ничего\n"
        "  --restore АРХИВ     вернуть записи из АРХИВа в базу данных, с их ID, в одной\n"
        "                      транзакции; с --count показать, что вернётся\n"
        "  --from ДД.ММ.ГГГГ --to ДД.ММ.ГГГГ\n"
        "                      период: первый и последний день, оба включительно\n"
        "  --older-than N      период от самой ранней записи базы до последнего дня месяца,\n"
        "                      который был N месяцев назад (N от 1 до 1200)\n"
        "  --yes               удалять или восстанавливать, не спрашивая; без терминала\n"
        "                      обязательно\n"
        "  --settings ФАЙЛ     читать настройки из ФАЙЛа, а не из data.ini программы\n"
        "\n"
        "Настройки и пароль те же, что у окна; ни даты, ни положение окна не сохраняются.\n"
        "Ключ Archive раздела [Base] в data.ini называет папку, где каждое удаление, в окне\n"
        "или здесь без --archive, оставляет свой архив.\n"
        "Результат выводится на стандартный вывод, ход работы и сообщения — на стандартный\n"
        "вывод ошибок. SIGINT и SIGTERM останавливают работу: удаление откатывается целиком,\n"
        "а уже начатому сохранению изменений даётся 10 секунд, после чего связь с сервером\n"
        "прерывается.\n"
        "\n"
        "Коды завершения:\n"
        "  0  выполнено\n"
        "  1  база данных отказала или произошла ошибка, ничего не удалено\n"
        "     (не восстановлено)\n"
        "  2  неверный вызов\n"
        "  3  остановлено сигналом SIGINT или SIGTERM, ничего не удалено\n"
        "     (не восстановлено)\n"
        "  4  база данных недоступна\n"
        "  5  неизвестно, удалены ли записи: связь прервалась во время сохранения\n");
}

// Puts the program's name before the message and a pointer to the help after it, so the message
// itself needs neither.
QString PurgeArguments::Refusal(const Exception& error) {
    return QStringLiteral("rpo-purge: ") + error.Message +
           QStringLiteral("\nСправка: rpo-purge --help");
}
