/*
 * Starts a program in a child process on a new pseudo-terminal and plays the person at the other
 * end. The parent holds the master side: typed keys are written to it, and what the program prints
 * is gathered from it into one growing buffer. That buffer fills only while one of the two waiting
 * calls runs, since nothing reads in the background. The process id stays set until the child is
 * reaped, which tells the destructor whether there is still something to kill.
 */
#include "tests/console/TerminalSession.h"

#include <QElapsedTimer>
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr unsigned short Columns = 100;
constexpr unsigned short Rows = 30;

// Built before the fork: the child may only call what is safe there.
std::vector<QByteArray> Texts(const QStringList& strings) {
    std::vector<QByteArray> texts(static_cast<std::size_t>(strings.size()));
    std::transform(strings.begin(), strings.end(), texts.begin(),
                   [](const QString& each) { return each.toLocal8Bit(); });
    return texts;
}

// execve needs a null pointer after the last string, hence one element more than there are texts.
// The pointers lead into the byte arrays, which must outlive them unchanged.
std::vector<char*> Pointers(std::vector<QByteArray>& texts) {
    std::vector<char*> pointers(texts.size() + 1, nullptr);
    std::transform(texts.begin(), texts.end(), pointers.begin(),
                   [](QByteArray& each) { return each.data(); });
    return pointers;
}
} // namespace

TerminalSession::TerminalSession(const QString& program, const QStringList& arguments,
                                 const QProcessEnvironment& environment, const QString& folder) {
    // By convention the first argument is the program's own path.
    std::vector<QByteArray> argumentTexts = Texts(QStringList{program} + arguments);
    std::vector<QByteArray> environmentTexts = Texts(environment.toStringList());
    std::vector<char*> argv = Pointers(argumentTexts);
    std::vector<char*> envp = Pointers(environmentTexts);
    const QByteArray programPath = program.toLocal8Bit();
    const QByteArray folderPath = folder.toLocal8Bit();
    winsize size{};
    size.ws_col = Columns;
    size.ws_row = Rows;
    pid = forkpty(&terminal, nullptr, nullptr, &size);
    if (pid < 0)
        throw std::runtime_error("no pseudo-terminal");
    if (pid == 0) {
        if (chdir(folderPath.constData()) == 0)
            execve(programPath.constData(), argv.data(), envp.data());
        // Reached only if chdir or execve failed. _exit skips the exit handlers and buffered
        // output copied from the parent; Wait then returns 127.
        _exit(127);
    }
}

TerminalSession::~TerminalSession() {
    // After a successful Wait the id is -1, and kill with -1 would signal every process the user
    // may signal.
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (terminal >= 0)
        close(terminal);
}

bool TerminalSession::ReadSome(int timeoutMs) {
    pollfd ready{terminal, POLLIN, 0};
    // Silence is not the end of the output, so a timeout returns true.
    if (poll(&ready, 1, timeoutMs) <= 0)
        return true;
    std::array<char, 4096> chunk{};
    const ssize_t length = read(terminal, chunk.data(), chunk.size());
    // The end of the session reads as an error of the terminal (EIO).
    if (length <= 0)
        return length < 0 && errno == EINTR;
    output.append(chunk.data(), length);
    return true;
}

bool TerminalSession::WaitFor(const QByteArray& text, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    // The whole output is searched, so text that came before the call counts, as does text split
    // between two reads.
    while (!output.contains(text) && waited.elapsed() < timeoutMs)
        if (!ReadSome(50))
            break;
    return output.contains(text);
}

void TerminalSession::Type(const QByteArray& keys) {
    [[maybe_unused]] const auto written = write(terminal, keys.constData(), keys.size());
}

void TerminalSession::Signal(int signal) const {
    kill(pid, signal);
}

int TerminalSession::Wait(int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    int status = 0;
    while (waited.elapsed() < timeoutMs) {
        // Reading goes on while waiting: a program blocked on a full terminal buffer would never
        // exit.
        ReadSome(50);
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            // Collects what was printed just before the exit. The poll ends the loop, as ReadSome
            // also returns true when nothing is there.
            for (pollfd ready{terminal, POLLIN, 0}; poll(&ready, 1, 0) > 0 && ReadSome(0);) {
            }
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
    }
    return -1;
}
