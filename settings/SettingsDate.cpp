#include "settings/SettingsDate.h"

#include "platform/core/Clock.h"

namespace {
const QString fileFormat = QStringLiteral("dd.MM.yyyy");
constexpr int halfCentury = 50;
} // namespace

QString SettingsDate::Format(const QDate& date) {
    return date.toString(fileFormat);
}

std::optional<QDate> SettingsDate::Parse(const QString& text, const QLocale& userLocale) {
    const QDate fixed = QDate::fromString(text, fileFormat);
    if (fixed.isValid()) {
        return fixed;
    }
    if (const auto date = ParseShort(text, userLocale)) {
        return date;
    }
    return ParseShort(text, QLocale(QLocale::English, QLocale::UnitedStates));
}

std::optional<QDate> SettingsDate::ParseShort(const QString& text, const QLocale& locale) {
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    const QDate date = locale.toDate(text, format);
    if (!date.isValid()) {
        return std::nullopt;
    }
    return format.contains(QStringLiteral("yyyy")) ? date : NearToday(date);
}

// Qt reads a two-digit year into the 1900s; a file of this program means the years around
// now, as the platform that wrote it did.
QDate SettingsDate::NearToday(const QDate& twoDigitYearDate) {
    const int earliest = Clock::Today().year() - halfCentury;
    int year = earliest / 100 * 100 + twoDigitYearDate.year() % 100;
    if (year < earliest) {
        year += 100;
    }
    return {year, twoDigitYearDate.month(), twoDigitYearDate.day()};
}
