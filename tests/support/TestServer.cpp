/*
 * Finds the test server of the engine in use by reading its state folder, and checks that it can
 * be reached. The engine is one variable for the whole process, and it decides the folder, the
 * tool's arguments and the names in messages, so it has to be picked before the port or login is
 * asked for. The reach functions at the end map a test's way to its database onto that choice.
 */
#include "tests/support/TestServer.h"

#include "tests/support/TestConfig.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace testserver {
namespace {

Engine engineInUse = Engine::Firebird3;

// For Firebird 4 this gives "tools/fbserver --engine 4 start".
QString StartCommand() {
    return (QStringList{QStringLiteral("tools/fbserver")} + EngineArguments() +
            QStringList{QStringLiteral("start")})
        .join(' ');
}

QString StateFile(const QString& name) {
    return QDir(StateDir()).filePath(name);
}

// The file is read anew on each call, so a change of engine or a restarted server is seen at once.
QStringList StateLines(const QString& name) {
    QFile file(StateFile(name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("cannot read %1 (%2): start the test server "
                                                "with %3")
                                     .arg(file.fileName(), file.errorString(), StartCommand())
                                     .toStdString());
    return QString::fromUtf8(file.readAll()).split('\n');
}

// Only a TCP connection is tried; nothing is sent and no login is made.
bool PortAnswers(int port) {
    const int socketHandle = socket(AF_INET, SOCK_STREAM, 0);
    if (socketHandle < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<in_port_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool answers =
        connect(socketHandle, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(socketHandle);
    return answers;
}

} // namespace

std::string EngineName(Engine engine) {
    return engine == Engine::Firebird4 ? "Firebird4" : "Firebird3";
}

void Use(Engine engine) {
    engineInUse = engine;
}

Engine InUse() {
    return engineInUse;
}

QString User() {
    // The login file holds the user on its first line and the password on its second; a line that
    // is not there gives an empty string.
    return StateLines(QStringLiteral("login")).value(0);
}

QString Password() {
    return StateLines(QStringLiteral("login")).value(1);
}

int Port() {
    return StateLines(QStringLiteral("port")).value(0).toInt();
}

QString ConnectionString(const QString& path) {
    return QStringLiteral("localhost/%1:%2").arg(Port()).arg(path);
}

QString StateDir() {
    return QString::fromUtf8(engineInUse == Engine::Firebird4 ? testconfig::Server4StateDir
                                                              : testconfig::ServerStateDir);
}

QStringList EngineArguments() {
    if (engineInUse == Engine::Firebird4)
        return {QStringLiteral("--engine"), QStringLiteral("4")};
    return {};
}

int ClosedPort() {
    // Worked out on the first call and kept; if that call throws, the next one tries again.
    static const int port = [] {
        const int socketHandle = socket(AF_INET, SOCK_STREAM, 0);
        // The port is left at 0, so the system picks a free one, which getsockname then reads
        // back.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (socketHandle < 0 ||
            bind(socketHandle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            getsockname(socketHandle, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot bind a loopback port");
        // The socket stays open, since closing it would give the port up to others.
        return static_cast<int>(ntohs(address.sin_port));
    }();
    return port;
}

::testing::AssertionResult Answers() {
    int port = 0;
    try {
        port = Port();
    } catch (const std::runtime_error& error) {
        // A missing state file becomes a failed assertion whose message says how to start the
        // server.
        return ::testing::AssertionFailure() << error.what();
    }
    if (PortAnswers(port))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the " << EngineName(engineInUse)
                                         << " test server does not answer on 127.0.0.1:" << port
                                         << ": start it with " << StartCommand().toStdString();
}

} // namespace testserver

std::string ReachName(Reach reach) {
    if (!ThroughServer(reach))
        return "Embedded";
    return testserver::EngineName(EngineOf(reach)) + "Server";
}

::testing::AssertionResult UseServerOf(Reach reach) {
    // The engine in use stays as it was.
    if (!ThroughServer(reach))
        return ::testing::AssertionSuccess();
    // Picked first, because Answers looks up the port of the engine in use.
    testserver::Use(EngineOf(reach));
    return testserver::Answers();
}
