#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <optional>

// A date of the settings file. It is written as "DD.MM.YYYY"; files written by earlier
// versions hold it in a short date format, the user's or US English.
class SettingsDate {
public:
    static QString Format(const QDate& date);

    // Nothing when the text is no date in any of those forms. A two-digit year is taken
    // within fifty years of today.
    static std::optional<QDate> Parse(const QString& text, const QLocale& userLocale);

private:
    static std::optional<QDate> ParseShort(const QString& text, const QLocale& locale);
    static QDate NearToday(const QDate& twoDigitYearDate);
};
