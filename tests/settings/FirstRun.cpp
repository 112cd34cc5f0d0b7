// One run of the program as far as data.ini goes: it reads the settings as at start and writes
// them as on closing. Given data.ini and the moment to start (milliseconds since the epoch), it
// waits for that moment, so that runs started one after another meet. The key is the one of
// XDG_DATA_HOME, as for the program.
#include "platform/core/Exception.h"
#include "settings/SettingsFile.h"
#include "tests/support/StartTogether.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    const QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fputs("usage: FirstRun DATA-INI START-MS\n", stderr);
        return 2;
    }
    SleepUntil(arguments[2].toLongLong());
    try {
        const SettingsFile file(arguments[1]);
        tsys record;
        file.Load(record, {}, [](SettingsFile::Placement) {});
        file.Save({}, record, record.Data1.Date(), record.Data2.Date());
        return 0;
    } catch (const Exception& error) {
        std::fputs(error.Message.toUtf8().constData(), stderr);
        return 1;
    }
}
