// Times the program's own count refresh and deletion against isql-fb running the same
// statements on a copy of the same database, embedded and warm.
#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "platform/forms/TApplication.h"
#include "purge/PurgeStatements.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <sys/resource.h>
#include <vector>

namespace {

struct Range {
    QDate first;
    QDate last;
};

constexpr int Repeats = 5;

double MedianSeconds(int repeats, const std::function<void()>& run) {
    std::vector<double> seconds;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        seconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void CopyFresh(const QString& from, const QString& to) {
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw std::runtime_error("cannot copy " + from.toStdString());
}

void RunIsql(const QString& database, const QString& script) {
    QProcess isql;
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"),
               {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-user"),
                QStringLiteral("SYSDBA"), database});
    isql.write(script.toUtf8());
    isql.closeWriteChannel();
    if (!isql.waitForFinished(-1) || isql.exitCode() != 0)
        throw std::runtime_error("isql-fb failed: " + isql.readAll().toStdString());
}

QString CountScript(const Range& range) {
    return RpoCountQuery(range.first, range.last) + QStringLiteral(";\n") +
           RemittanceCountQuery(range.first, range.last) + QStringLiteral(";\n");
}

QString DeleteScript(const Range& range) {
    QString script;
    for (const QString& statement : PurgeStatements(range.first, range.last))
        script += statement + QStringLiteral(";\n");
    return script + QStringLiteral("commit;\n") + CountScript(range);
}

void WriteSettings(const QString& database, const Range& range) {
    QFile ini(QCoreApplication::applicationDirPath() + QStringLiteral("/data.ini"));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write data.ini");
    QTextStream(&ini) << "[]\nData1=" << DateText(range.first) << "\nData2=" << DateText(range.last)
                      << "\n[Base]\nFile=" << database << "\nLogin=SYSDBA\n";
}

// The window as start-up makes it, on `database` with `range` in the pickers.
struct Program {
    Program(const QString& database, const Range& range) {
        WriteSettings(database, range);
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
        form = Form1;
        form->Date1->SetDate(range.first);
        form->Date2->SetDate(range.last);
    }
    TForm1* form;

    void Refresh() const { form->Date1Change(form); }
    void Delete() const {
        Application->AnswerNextModal([](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            box->button(QMessageBox::Yes)->click();
        });
        const int before = form->RpoCount;
        form->BitBtn1Click(form);
        // Parents whose last children went are free to go now: fewer, but not always none.
        if (!form->Label4->Caption().startsWith(QStringLiteral("РПО/Переводы=")) ||
            form->RpoCount >= before)
            throw std::runtime_error("deletion did not finish: " +
                                     form->Label4->Caption().toStdString());
    }
};

struct Figures {
    double program;
    double isql;
    double Ratio() const { return program / isql; }
};

Figures TimeRefresh(const QString& sample, const QString& work, const Range& month) {
    const QString programCopy = work + QStringLiteral("/refresh-program.fdb");
    const QString isqlCopy = work + QStringLiteral("/refresh-isql.fdb");
    CopyFresh(sample, programCopy);
    CopyFresh(sample, isqlCopy);
    const Program program(programCopy, month);
    program.Refresh(); // warm
    RunIsql(isqlCopy, CountScript(month));
    return {MedianSeconds(Repeats, [&] { program.Refresh(); }),
            MedianSeconds(Repeats, [&] { RunIsql(isqlCopy, CountScript(month)); })};
}

Figures TimeDelete(const QString& sample, const QString& work, const Range& range) {
    std::vector<double> programSeconds;
    std::vector<double> isqlSeconds;
    for (int i = 0; i < 3; ++i) {
        const QString programCopy = work + QStringLiteral("/delete-program.fdb");
        const QString isqlCopy = work + QStringLiteral("/delete-isql.fdb");
        CopyFresh(sample, programCopy);
        CopyFresh(sample, isqlCopy);
        const Program program(programCopy, range);
        program.Refresh(); // warm: the pages of the range are read once, as by the refresh
        RunIsql(isqlCopy, CountScript(range));
        programSeconds.push_back(MedianSeconds(1, [&] { program.Delete(); }));
        isqlSeconds.push_back(MedianSeconds(1, [&] { RunIsql(isqlCopy, DeleteScript(range)); }));
    }
    std::sort(programSeconds.begin(), programSeconds.end());
    std::sort(isqlSeconds.begin(), isqlSeconds.end());
    return {programSeconds[1], isqlSeconds[1]};
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    TApplication application(qt);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 5) {
        std::fprintf(stderr, "usage: purge_bench SAMPLE.fdb WORKDIR FIRST LAST (YYYY-MM-DD)\n");
        return 2;
    }
    const QString sample = arguments[1];
    const QString work = arguments[2];
    const QDate first = QDate::fromString(arguments[3], Qt::ISODate);
    const QDate last = QDate::fromString(arguments[4], Qt::ISODate);
    const Range month{first, last};
    const Range threeMonths{first, first.addMonths(3).addDays(-1)};
    try {
        application.Initialize();
        const long rssBefore = PeakRssKb();
        const Figures refresh = TimeRefresh(sample, work, month);
        const Figures deleteMonth = TimeDelete(sample, work, month);
        const Figures deleteThree = TimeDelete(sample, work, threeMonths);
        std::printf("refresh: program %.3f s, isql-fb %.3f s\n", refresh.program, refresh.isql);
        std::printf("delete one month: program %.3f s, isql-fb %.3f s\n", deleteMonth.program,
                    deleteMonth.isql);
        std::printf("delete three months: program %.3f s, isql-fb %.3f s (x%.2f of one month)\n",
                    deleteThree.program, deleteThree.isql,
                    deleteThree.program / deleteMonth.program);
        std::printf("client peak RSS: %ld kB before, %ld kB after\n", rssBefore, PeakRssKb());
        std::printf("refresh_ratio=%.2f delete_ratio=%.2f refresh_s=%.3f delete_s=%.3f\n",
                    refresh.Ratio(), deleteMonth.Ratio(), refresh.program, deleteMonth.program);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
