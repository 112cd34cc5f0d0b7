// The purge's options as the command line gives them: each form of each option read, and each
// wrong use refused with what is wrong.
#include "console/PurgeArguments.h"

#include "console/EUsage.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Splits at spaces and drops empty parts: "" gives an empty list, and "--settings=" stays one
// argument with nothing after its sign. No value in the cases below can therefore contain a space.
QStringList Split(const char* line) {
    return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// One command line and the whole order expected of it. A {} date is a null QDate, for a day that
// was not given, and nullopt stands for no --older-than. `archive` comes last with a default, so
// that cases without a file can leave it out.
struct GoodCase {
    const char* arguments;
    PurgeAction action;
    QDate first;
    QDate last;
    std::optional<int> months;
    bool yes;
    const char* settings;
    const char* archive = "";
};

// GoogleTest finds this by argument-dependent lookup and shows the command line for a failed case
// instead of the struct's bytes.
void PrintTo(const GoodCase& good, std::ostream* out) {
    *out << good.arguments;
}

class PurgeArgumentsGood : public testing::TestWithParam<GoodCase> {};

// Every field of the case is compared, also those its command line does not mention, so an option
// that spills into another field fails here. A refusal fails the test as well, because the EUsage
// is not caught.
TEST_P(PurgeArgumentsGood, AreRead) {
    const GoodCase& good = GetParam();
    const PurgeOrder order = PurgeArguments::Parse(Split(good.arguments));
    EXPECT_EQ(order.Action, good.action);
    EXPECT_EQ(order.First, good.first);
    EXPECT_EQ(order.Last, good.last);
    // Compared as optionals, so an absent number of months differs from any number, zero included.
    EXPECT_EQ(order.OlderThanMonths, good.months);
    EXPECT_EQ(order.Yes, good.yes);
    EXPECT_EQ(order.SettingsFile, QString::fromUtf8(good.settings));
    EXPECT_EQ(order.ArchiveFile, QString::fromUtf8(good.archive));
}

// Options appear both as "--to=value" and as "--to value". 1 and 1200 are the two ends of the
// range allowed for months, and 29.02.2024 is a day only because 2024 is a leap year. The file
// given to --restore is expected in ArchiveFile, the same field that --archive fills for a
// deletion, and --count beside --restore turns the action into RestoreCount.
INSTANTIATE_TEST_SUITE_P(
    Orders, PurgeArgumentsGood,
    testing::Values(GoodCase{"--count --from 01.01.2013 --to 31.01.2013",
                             PurgeAction::Count,
                             {2013, 1, 1},
                             {2013, 1, 31},
                             std::nullopt,
                             false,
                             ""},
                    // Equal days are a range; the order of the options does not matter.
                    GoodCase{"--to=29.02.2024 --delete --from=29.02.2024 --yes",
                             PurgeAction::Delete,
                             {2024, 2, 29},
                             {2024, 2, 29},
                             std::nullopt,
                             true,
                             ""},
                    GoodCase{"--delete --older-than 36 --yes --settings /etc/rpo-purge/data.ini",
                             PurgeAction::Delete,
                             {},
                             {},
                             36,
                             true,
                             "/etc/rpo-purge/data.ini"},
                    GoodCase{"--count --older-than=1", PurgeAction::Count, {}, {}, 1, false, ""},
                    GoodCase{
                        "--count --older-than 1200", PurgeAction::Count, {}, {}, 1200, false, ""},
                    GoodCase{"--delete --older-than 36 --yes --archive /var/archives/a.fdb",
                             PurgeAction::Delete,
                             {},
                             {},
                             36,
                             true,
                             "",
                             "/var/archives/a.fdb"},
                    GoodCase{"--restore=a.fdb --yes --settings s.ini",
                             PurgeAction::Restore,
                             {},
                             {},
                             std::nullopt,
                             true,
                             "s.ini",
                             "a.fdb"},
                    GoodCase{"--count --restore a.fdb",
                             PurgeAction::RestoreCount,
                             {},
                             {},
                             std::nullopt,
                             false,
                             "",
                             "a.fdb"}));

// `error` is the full text of the message, not a part of it, so a change of wording in the parser
// has to be made here too.
struct BadCase {
    const char* arguments;
    const char* error;
};

// Names the case by its command line in failure reports, as for the good ones.
void PrintTo(const BadCase& bad, std::ostream* out) {
    *out << bad.arguments;
}

class PurgeArgumentsBad : public testing::TestWithParam<BadCase> {};

// Written with try and catch, not EXPECT_THROW, because the message has to be read from the
// exception. Another exception type passes the handler by and fails the test in GoogleTest.
TEST_P(PurgeArgumentsBad, AreRefusedSayingWhy) {
    try {
        PurgeArguments::Parse(Split(GetParam().arguments));
        // Reached only when Parse returns, that is, when it took a line it should refuse.
        FAIL() << "accepted";
    } catch (const EUsage& error) {
        EXPECT_EQ(error.Message, QString::fromUtf8(GetParam().error));
    }
}

// Most lines have one thing wrong, and the message must name it. 0 and 1201 lie just outside the
// months' range, and 29.02.2013 has the right form but is no day of that year. "-3" after
// --older-than is taken as its value and refused as a number, while a lone "-y" is a surplus
// argument and "--frobnicate" an unknown option. An empty value after '=' is refused like a
// missing one. With both --from and --to beside --restore, the message names --from. --yes is
// refused for a restore's count, although a restore itself takes it.
INSTANTIATE_TEST_SUITE_P(
    Orders, PurgeArgumentsBad,
    testing::Values(
        BadCase{"", "Укажите одно из трёх: --count, --delete или --restore."},
        BadCase{"--count --delete --older-than 3",
                "Укажите одно из трёх: --count, --delete или --restore."},
        BadCase{"--count", "Укажите период: --from и --to или --older-than."},
        BadCase{"--count --from 01.01.2013", "Укажите период: --from и --to или --older-than."},
        BadCase{"--count --from 01.01.2013 --to 31.01.2013 --older-than 3",
                "Период задаётся либо --from и --to, либо --older-than."},
        BadCase{"--count --from 10.03.2013 --to 09.03.2013",
                "Неверный период: первый день 10.03.2013 позже последнего 09.03.2013."},
        BadCase{"--count --from 1.1.2013 --to 31.01.2013",
                "Неверная дата для --from: «1.1.2013». Нужна дата вида ДД.ММ.ГГГГ."},
        BadCase{"--count --from 01.01.2013 --to 2013-01-31",
                "Неверная дата для --to: «2013-01-31». Нужна дата вида ДД.ММ.ГГГГ."},
        BadCase{"--count --from 29.02.2013 --to 31.03.2013",
                "Неверная дата для --from: «29.02.2013». Нужна дата вида ДД.ММ.ГГГГ."},
        BadCase{"--count --older-than 0", "Число месяцев для --older-than — целое от 1 до 1200, "
                                          "а не «0»."},
        BadCase{"--count --older-than 1201",
                "Число месяцев для --older-than — целое от 1 до 1200, а не «1201»."},
        BadCase{"--count --older-than -3",
                "Число месяцев для --older-than — целое от 1 до 1200, а не «-3»."},
        BadCase{"--count --older-than", "Параметру --older-than нужно значение."},
        BadCase{"--count --older-than 3 --settings=", "Параметру --settings нужно значение."},
        BadCase{"--count --older-than 3 --older-than 4", "Параметр --older-than указан дважды."},
        BadCase{"--count=yes --older-than 3", "Параметр --count не принимает значения."},
        BadCase{"--count --older-than 3 --yes", "--yes — только для --delete и --restore."},
        BadCase{"--restore a.fdb --count --yes", "--yes — только для --delete и --restore."},
        BadCase{"--restore a.fdb --delete", "--delete и --restore вместе не указываются."},
        BadCase{"--restore a.fdb --from 01.01.2013 --to 31.01.2013",
                "Период восстановления — период архива: --from не указывается с --restore."},
        BadCase{"--restore a.fdb --older-than 3",
                "Период восстановления — период архива: --older-than не указывается с "
                "--restore."},
        BadCase{"--restore", "Параметру --restore нужно значение."},
        BadCase{"--restore=", "Параметру --restore нужно значение."},
        BadCase{"--count --older-than 3 --archive a.fdb", "--archive — только для --delete."},
        BadCase{"--restore a.fdb --archive b.fdb", "--archive — только для --delete."},
        BadCase{"--delete --older-than 3 --archive=", "Параметру --archive нужно значение."},
        BadCase{"--count --older-than 3 --frobnicate", "Неизвестный параметр: --frobnicate."},
        BadCase{"--count --older-than 3 -y", "Лишний аргумент: -y."},
        BadCase{"--count --older-than 3 now", "Лишний аргумент: now."}));

} // namespace
