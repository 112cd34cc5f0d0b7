/*
 * Starts the delay proxy as a child process and talks to it in lines over its standard input and
 * output. The constructor waits for the greeting with the port, which ConnectionString then builds
 * on. Traffic writes one request and reads one reply, which keeps the two sides in step, and
 * Settled repeats it until no connection is open. A proxy that does not start or answer in time
 * ends in a std::runtime_error.
 */
#include "bench/DelayProxyProcess.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <stdexcept>

namespace {

// Longer than the whole bench takes; the proxy also ends with us.
constexpr int ProxyLifetimeSeconds = 1800;
constexpr int AnswerWaitMs = 10'000;
// A watcher's thread is waited for two seconds, and its detach may take a few round trips more.
constexpr int SettleWaitMs = 10'000;

// "round_trips=3,5" gives "3" and "5". Before the first connection the field is there but empty,
// and skipping empty parts makes that an empty list instead of one blank entry.
QStringList Field(const QString& line, const QString& name) {
    const QString start = name + QLatin1Char('=');
    const QStringList parts = line.split(QLatin1Char(' '));
    const auto part = std::find_if(parts.begin(), parts.end(),
                                   [&](const QString& each) { return each.startsWith(start); });
    if (part == parts.end())
        throw std::runtime_error("delay_proxy said no " + name.toStdString() + ": " +
                                 line.toStdString());
    return part->mid(start.size()).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

TcpRelay::Traffic Parse(const QString& line) {
    const QStringList roundTrips = Field(line, QStringLiteral("round_trips"));
    const QStringList beside = Field(line, QStringLiteral("beside"));
    const QStringList open = Field(line, QStringLiteral("open"));
    const QStringList pause = Field(line, QStringLiteral("pause_ms"));
    TcpRelay::Traffic traffic;
    // The round trips set the number of connections. value() gives an empty string past the end of
    // a shorter list, which reads as false or 0.
    for (qsizetype index = 0; index < roundTrips.size(); ++index) {
        TcpRelay::Connection connection;
        connection.RoundTrips = roundTrips[index].toInt();
        connection.Beside = beside.value(index) == QLatin1String("1");
        connection.Open = open.value(index) == QLatin1String("1");
        connection.LongestPause = std::chrono::milliseconds(pause.value(index).toInt());
        traffic.Connections.push_back(connection);
    }
    return traffic;
}

} // namespace

DelayProxyProcess::DelayProxyProcess(const QString& program, int targetPort, int delayMs)
    : delayMs(delayMs) {
    // The proxy's error texts go straight to the bench's own error output and cannot mix with the
    // replies read here.
    proxy.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proxy.start(program, {QStringLiteral("--target"), QString::number(targetPort),
                          QStringLiteral("--delay-ms"), QString::number(delayMs),
                          QStringLiteral("--max-seconds"), QString::number(ProxyLifetimeSeconds)});
    if (!proxy.waitForStarted())
        throw std::runtime_error("cannot start " + program.toStdString());
    const QString greeting = ReadLine();
    if (!greeting.startsWith(QStringLiteral("port=")))
        throw std::runtime_error("delay_proxy said " + greeting.toStdString());
    port = greeting.mid(5).toInt();
}

DelayProxyProcess::~DelayProxyProcess() {
    // The end of its input is what tells the proxy to finish; it is killed only if it has not done
    // so within three seconds.
    proxy.closeWriteChannel();
    if (!proxy.waitForFinished(3000)) {
        proxy.kill();
        proxy.waitForFinished(3000);
    }
}

QString DelayProxyProcess::ConnectionString(const QString& path) const {
    return QStringLiteral("127.0.0.1/%1:%2").arg(port).arg(path);
}

QString DelayProxyProcess::ReadLine() {
    QElapsedTimer waited;
    waited.start();
    while (!proxy.canReadLine()) {
        // Data may arrive without a full line, so the total time is checked as well as each wait.
        // A last wait begun just before the limit can bring the whole to nearly twice
        // AnswerWaitMs.
        if (waited.elapsed() > AnswerWaitMs || !proxy.waitForReadyRead(AnswerWaitMs))
            throw std::runtime_error("delay_proxy does not answer");
    }
    return QString::fromUtf8(proxy.readLine()).trimmed();
}

TcpRelay::Traffic DelayProxyProcess::Traffic() {
    proxy.write("traffic\n");
    return Parse(ReadLine());
}

TcpRelay::Traffic DelayProxyProcess::Settled() {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        TcpRelay::Traffic traffic = Traffic();
        if (traffic.OpenConnections() == 0)
            return traffic;
        if (waited.elapsed() > SettleWaitMs)
            throw std::runtime_error("a connection through the proxy stays open");
        QThread::msleep(20);
    }
}
