// Seals one secret, as a program of its own would on its first use: given the key file, the
// secret and the moment to start (milliseconds since the epoch), it waits for that moment, so
// that runs started one after another meet, then prints the sealed text.
#include "platform/core/Exception.h"
#include "platform/protect/TDataProtection.h"
#include "tests/support/StartTogether.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    const QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4) {
        std::fputs("usage: ProtectOnce KEY-FILE SECRET START-MS\n", stderr);
        return 2;
    }
    try {
        TDataProtection protection(arguments[1]);
        SleepUntil(arguments[3].toLongLong());
        const QString sealed = protection.Protect(arguments[2]);
        std::puts(sealed.toLatin1().constData());
        return 0;
    } catch (const Exception& error) {
        std::fputs(error.Message.toUtf8().constData(), stderr);
        return 1;
    }
}
