/*
 * Sorts the arguments into one action and answers those that need no window. Parse tries each
 * argument against Qt's options, then the purge's, then the small table here; the first match of
 * the latter two kinds fixes the action, while an argument that fits nowhere replaces the whole
 * result with a refusal. Reply turns help, version and refusal into texts with an exit code, and
 * Usage prints the same table that Parse matches against.
 */
#include "app/CommandLine.h"

#include "console/PurgeArguments.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

struct Option {
    const char* shortName; // nullptr: none
    const char* longName;
    const char* help;
    CommandLine::Action action;
};

const std::array<Option, 2> Options{{
    {"-h", "--help", "показать эту справку и выйти", CommandLine::Action::PrintHelp},
    {nullptr, "--version", "показать версию программы и выйти", CommandLine::Action::PrintVersion},
}};

// Qt's own options, with a value of their own (given after them or after "=") or without.
const std::array<const char*, 12> QtOptionsWithValue{
    "-platform",        "-platformpluginpath", "-platformtheme", "-plugin",
    "-qwindowgeometry", "-qwindowicon",        "-qwindowtitle",  "-session",
    "-display",         "-geometry",           "-style",         "-stylesheet"};
const std::array<const char*, 2> QtFlags{"-reverse", "-widgetcount"};

template <std::size_t N> bool Among(const std::array<const char*, N>& names, const QString& name) {
    return std::any_of(names.begin(), names.end(),
                       [&name](const char* each) { return name == QLatin1String(each); });
}

const Option* OptionNamed(const QString& name) {
    const auto* found = std::find_if(Options.begin(), Options.end(), [&name](const Option& each) {
        return name == QLatin1String(each.longName) ||
               (each.shortName != nullptr && name == QLatin1String(each.shortName));
    });
    return found == Options.end() ? nullptr : found;
}

CommandLine Refused(const QString& why) {
    CommandLine line;
    line.action = CommandLine::Action::Refuse;
    line.refusal = why;
    return line;
}

QString Quoted(const QString& argument) {
    return QStringLiteral("«%1»").arg(argument);
}

} // namespace

// The first option of the program's own decides; Qt's are passed over with their values.
CommandLine CommandLine::Parse(const QStringList& arguments) {
    CommandLine line;
    bool decided = false;
    // The list must hold at least the program's own name, since reading starts at its second
    // element.
    for (auto each = std::next(arguments.begin()); each != arguments.end(); ++each) {
        const QString name = each->section(QLatin1Char('='), 0, 0);
        if (Among(QtOptionsWithValue, name)) {
            // "-style=NAME" carries its value and takes one step; "-style NAME" takes two, so that
            // NAME is not refused as a stray argument. As the last argument, "-style" has nothing
            // to skip.
            if (name == *each && std::next(each) != arguments.end())
                ++each;
            continue;
        }
        // Compared whole, not by the part before "=": "-reverse=1" is no flag here and goes on to
        // the later checks.
        if (Among(QtFlags, *each))
            continue;
        if (PurgeArguments::Names(name)) {
            line.purge.append(*each);
            // "--from=DATE" is already complete, while "--from DATE" is gathered as two entries.
            // With nothing after it the option is gathered alone, and the purge's own parser meets
            // it without a value.
            if (PurgeArguments::TakesValue(name) && name == *each &&
                std::next(each) != arguments.end())
                line.purge.append(*++each);
            // Reading goes on once the action is decided, so a wrong argument later still refuses
            // the line: "--help extra" is refused, not answered with the help.
            if (!decided) {
                line.action = Action::Purge;
                decided = true;
            }
            continue;
        }
        const Option* option = OptionNamed(name);
        if (option == nullptr) {
            return Refused(each->startsWith(QLatin1Char('-'))
                               ? QStringLiteral("неизвестный параметр %1").arg(Quoted(*each))
                               : QStringLiteral("лишний аргумент %1").arg(Quoted(*each)));
        }
        // Only a long or short name standing alone is accepted: "--version=2" yields the name
        // "--version", which differs from the argument.
        if (name != *each) {
            return Refused(QStringLiteral("параметр %1 не принимает значения").arg(Quoted(name)));
        }
        if (!decided) {
            line.action = option->action;
            decided = true;
        }
    }
    return line;
}

QString CommandLine::Usage() {
    QString usage = QStringLiteral("Использование: rpo-purge [ПАРАМЕТР]\n"
                                   "Удаляет из базы данных ЖТЛ ненужные записи: РПО и переводы "
                                   "за выбранные даты.\n"
                                   "Без параметров открывает окно программы.\n\n"
                                   "Параметры:\n");
    for (const Option& option : Options) {
        const QString names = option.shortName != nullptr
                                  ? QStringLiteral("%1, %2").arg(QLatin1String(option.shortName),
                                                                 QLatin1String(option.longName))
                                  : QStringLiteral("    ") + QLatin1String(option.longName);
        // Names are padded on the right to 13 characters, the length of "    --version", so "-h,
        // --help" with its 10 gets three spaces and the help texts line up.
        usage += QStringLiteral("  %1  %2\n").arg(names, -13).arg(QString::fromUtf8(option.help));
    }
    return usage + QLatin1Char('\n') + PurgeArguments::Usage() +
           QStringLiteral("\nПодробнее: man rpo-purge\n");
}

CommandLine::Answer CommandLine::Reply() const {
    switch (action) {
    case Action::PrintHelp:
        return {Success, Usage(), QString()};
    case Action::PrintVersion:
        return {Success, QStringLiteral("rpo-purge " RPO_PURGE_VERSION "\n"), QString()};
    case Action::Refuse:
        // Only a refusal writes to standard error, leaving standard output empty for whatever
        // reads it.
        return {UsageError, QString(),
                QStringLiteral("rpo-purge: %1\nСправка: rpo-purge --help\n").arg(refusal)};
    case Action::OpenWindow:
    case Action::Purge:
        break;
    }
    return {};
}
