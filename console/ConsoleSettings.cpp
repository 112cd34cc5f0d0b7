/*
 * Loads the settings of a run from the file named or, when the name is empty, from the program's
 * own place, and passes on what the loading has to tell.
 */
#include "console/ConsoleSettings.h"

#include "console/EUsage.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsLocation.h"

#include <QFileInfo>

tsys ReadConsoleSettings(const QString& named, ConsoleOutput& output) {
    // Checked before loading, so that a mistyped name ends as a wrong call.
    if (!named.isEmpty() && (!QFileInfo(named).isFile() || !QFileInfo(named).isReadable()))
        throw EUsage(QStringLiteral("Файл настроек %1 не найден или недоступен.").arg(named));
    const SettingsFile file =
        named.isEmpty() ? SettingsLocation::OfThisProgram().Reader() : SettingsFile(named);
    tsys settings;
    const QStringList notices = file.Load(settings, {}, [](SettingsFile::Placement) {});
    for (const QString& notice : notices)
        output.Message(notice);
    if (!settings.DefaultsNotice.isEmpty())
        output.Message(settings.DefaultsNotice);
    return settings;
}
