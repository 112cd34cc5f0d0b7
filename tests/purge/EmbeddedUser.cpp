// One user of a local database, as a program of its own that the test starts under another
// user's identity: it chooses the engine's lock folder as the program does, opens the file with
// the embedded engine and sets the value of table SHARED's one row.
//
//   EmbeddedUser DATABASE set VALUE    sets it and commits
//   EmbeddedUser DATABASE hold VALUE   sets it, prints "holding", commits once stdin ends
//
// It prints the lock folder in use, then "done"; a failure, with its advice, ends it with 3.
#include "platform/ibx/EngineLockFolder.h"
#include "purge/ConnectDatabase.h"
#include "purge/ErrorAdvice.h"
#include "tests/platform/ibx/IbxConnection.h"

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: EmbeddedUser DATABASE set|hold VALUE\n");
        return 2;
    }
    EngineLockFolder::Choose();
    const QString command = QString::fromLocal8Bit(argv[2]);
    std::printf("lock folder: %s\n", qPrintable(EngineLockFolder::InUse()));
    std::fflush(stdout);
    try {
        IbxConnection connection;
        ConnectDatabase(connection.Database, QString::fromLocal8Bit(argv[1]),
                        QStringLiteral("SYSDBA"), QString());
        connection.Execute(QStringLiteral("update shared set v = %1 where id = 0")
                               .arg(QString::fromLocal8Bit(argv[3]).toInt()));
        if (command == QLatin1String("hold")) {
            std::printf("holding\n");
            std::fflush(stdout);
            std::string line;
            while (std::getline(std::cin, line)) {
            }
        }
        connection.Transaction.Commit();
        connection.Database.SetConnected(false);
    } catch (const Exception& error) {
        std::printf("%s\n", qPrintable(AdvisedMessage(error)));
        return 3;
    }
    std::printf("done\n");
    return 0;
}
