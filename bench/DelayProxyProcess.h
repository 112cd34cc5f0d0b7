#pragma once

#include "tests/support/TcpRelay.h"

#include <QProcess>
#include <QString>

// bench/delay_proxy as a child of the bench: a long link in front of the server, each way
// `delayMs` late, and what has gone through it. Going, it ends the proxy.
class DelayProxyProcess {
public:
    // Throws std::runtime_error when the proxy does not start.
    DelayProxyProcess(const QString& program, int targetPort, int delayMs);
    ~DelayProxyProcess();
    DelayProxyProcess(const DelayProxyProcess&) = delete;
    DelayProxyProcess& operator=(const DelayProxyProcess&) = delete;

    int Port() const { return port; }
    int DelayMs() const { return delayMs; }
    // How "host/port:path" names `path` through the proxy.
    QString ConnectionString(const QString& path) const;
    TcpRelay::Traffic Traffic();
    // Once every connection through it has closed (a watcher of the program's may close a
    // little after its action): throws std::runtime_error when one stays open.
    TcpRelay::Traffic Settled();

private:
    QString ReadLine();

    QProcess proxy;
    int port = 0;
    const int delayMs;
};
