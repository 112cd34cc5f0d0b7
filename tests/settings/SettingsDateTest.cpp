/*
 * Checks how settings dates are written and read back. Writing has one fixed form; reading tries
 * that form, then the short format of the given locale, then US English, and gives no value when
 * none fits. Two-digit years depend on the clock, which the last test sets.
 */
#include "settings/SettingsDate.h"

#include "tests/support/FixedClock.h"

#include <gtest/gtest.h>

namespace {

const QDate march5th2013(2013, 3, 5);

// Pads to two digits, so 2009 gives "09".
QString TwoDigitYear(int year) {
    return QStringLiteral("%1").arg(year % 100, 2, 10, QLatin1Char('0'));
}

TEST(SettingsDateTest, IsWrittenWithTwoDigitDayAndMonthAndFourDigitYear) {
    EXPECT_EQ(SettingsDate::Format(march5th2013), "05.03.2013");
    EXPECT_EQ(SettingsDate::Format(QDate(987, 12, 31)), "31.12.0987");
}

TEST(SettingsDateTest, IsReadInTheFileFormOrAShortFormat) {
    const struct {
        const char* locale;
        QString text;
        std::optional<QDate> expected;
    } cases[] = {
        {"ru_RU", "05.03.2013", march5th2013},
        {"en_US", "05.03.2013", march5th2013}, // the file's own form before the locale's
        {"de_DE", "05.03.13", march5th2013},
        {"en_US", "3/5/13", march5th2013},
        {"de_DE", "3/5/13", march5th2013}, // US English when the user's form does not fit
        {"C", "5 Mar 2013", march5th2013},
        {"ru_RU", "5.3.2013", std::nullopt},
        {"ru_RU", "31.02.2013", std::nullopt},
        {"ru_RU", "2013-03-05", std::nullopt},
        {"ru_RU", "05.03.2013 12:00", std::nullopt},
        {"en_US", "сегодня", std::nullopt},
        {"C", "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SettingsDate::Parse(c.text, QLocale(QString::fromLatin1(c.locale))), c.expected)
            << c.locale << " " << c.text.toStdString();
    }
}

TEST(SettingsDateTest, TwoDigitYearIsWithinFiftyYearsOfTheClocksToday) {
    const QLocale german(QLocale::German, QLocale::Germany);
    // The window runs from 50 years back to 49 ahead, 100 years in all, so two digits name just
    // one year. In 2013 it is 1963 to 2062: "63" means 1963 and "62" means 2062.
    for (const int thisYear : {2013, 2041, 2099}) {
        const FixedClock clock(QDateTime(QDate(thisYear, 6, 1), QTime(12, 0)));
        for (const int year : {thisYear - 50, thisYear - 1, thisYear, thisYear + 49}) {
            EXPECT_EQ(SettingsDate::Parse("05.03." + TwoDigitYear(year), german), QDate(year, 3, 5))
                << "in " << thisYear;
        }
    }
}

} // namespace
