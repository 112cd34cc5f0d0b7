// Times the program's own count refresh and deletions (of a day, a month and six months, each
// with the refresh after it) against isql-fb running the original statements on copies of the
// same database, embedded and warm. With a reference sample of another size it also times the
// program's month there, to show how the deletion grows with the database.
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
constexpr int FreshCopies = 3;

double Median(std::vector<double> seconds) {
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

double Seconds(const std::function<void()>& run) {
    QElapsedTimer timer;
    timer.start();
    run();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

double MedianSeconds(int repeats, const std::function<void()>& run) {
    std::vector<double> seconds;
    for (int i = 0; i < repeats; ++i)
        seconds.push_back(Seconds(run));
    return Median(seconds);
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

// The original deletes: the payment sums by subquery. (Their NOT IN conditions would not
// finish; the NOT EXISTS ones select the same rows.)
QString OriginalDeleteScript(const Range& range) {
    QString script;
    for (const QString& statement :
         PurgeStatements(range.first, range.last, PaySumDeletion::BySubquery))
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

// Whether a count went down, where there was anything to count.
bool Fewer(int after, int before) {
    return before == 0 || after < before;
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
        const int items = form->RpoCount;
        const int transfers = form->RemittanceCount;
        form->BitBtn1Click(form);
        // Parents whose last children went are free to go now: fewer, but not always none.
        if (!form->Label4->Caption().startsWith(QStringLiteral("РПО/Переводы=")) ||
            !Fewer(form->RpoCount, items) || !Fewer(form->RemittanceCount, transfers))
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

double ProgramDeletion(const QString& sample, const QString& work, const Range& range) {
    std::vector<double> seconds;
    for (int i = 0; i < FreshCopies; ++i) {
        const QString copy = work + QStringLiteral("/delete-program.fdb");
        CopyFresh(sample, copy);
        const Program program(copy, range);
        program.Refresh(); // warm: the pages of the range are read once, as by the refresh
        seconds.push_back(Seconds([&] { program.Delete(); }));
    }
    return Median(seconds);
}

double IsqlDeletion(const QString& sample, const QString& work, const Range& range) {
    std::vector<double> seconds;
    for (int i = 0; i < FreshCopies; ++i) {
        const QString copy = work + QStringLiteral("/delete-isql.fdb");
        CopyFresh(sample, copy);
        RunIsql(copy, CountScript(range)); // warm, as the program's copy
        seconds.push_back(Seconds([&] { RunIsql(copy, OriginalDeleteScript(range)); }));
    }
    return Median(seconds);
}

Figures TimeDelete(const QString& sample, const QString& work, const Range& range) {
    return {ProgramDeletion(sample, work, range), IsqlDeletion(sample, work, range)};
}

void PrintDeletion(const char* what, const Figures& figures) {
    std::printf("delete %s: program %.3f s, isql-fb %.3f s (x%.2f)\n", what, figures.program,
                figures.isql, figures.Ratio());
}

struct Arguments {
    QString sample;
    QString work;
    Range month;
    // The sample the month is compared with; none when the sample is its own reference.
    QString reference;
};

Arguments ReadArguments(const QStringList& arguments) {
    if (arguments.size() != 5 && arguments.size() != 6)
        throw std::invalid_argument("usage: purge_bench SAMPLE.fdb WORKDIR FIRST LAST "
                                    "[REFERENCE.fdb] (dates YYYY-MM-DD)");
    const QDate first = QDate::fromString(arguments[3], Qt::ISODate);
    const QDate last = QDate::fromString(arguments[4], Qt::ISODate);
    if (!first.isValid() || !last.isValid() || first > last)
        throw std::invalid_argument("FIRST and LAST must be dates, FIRST not after LAST");
    return {arguments[1], arguments[2], {first, last}, arguments.value(5)};
}

void Run(const Arguments& arguments) {
    const Range& month = arguments.month;
    // A day whose transfers go; the sample stamps no item at midnight, so its items stay.
    const Range day{month.first, month.first};
    const Range sixMonths{month.first, month.first.addMonths(6).addDays(-1)};
    const long rssBefore = PeakRssKb();
    const Figures refresh = TimeRefresh(arguments.sample, arguments.work, month);
    const Figures deleteDay = TimeDelete(arguments.sample, arguments.work, day);
    const Figures deleteMonth = TimeDelete(arguments.sample, arguments.work, month);
    const Figures deleteSix = TimeDelete(arguments.sample, arguments.work, sixMonths);
    const double referenceMonth = arguments.reference.isEmpty()
                                      ? deleteMonth.program
                                      : ProgramDeletion(arguments.reference, arguments.work, month);
    std::printf("refresh: program %.3f s, isql-fb %.3f s (x%.2f)\n", refresh.program, refresh.isql,
                refresh.Ratio());
    PrintDeletion("one day", deleteDay);
    PrintDeletion("one month", deleteMonth);
    PrintDeletion("six months", deleteSix);
    if (arguments.reference.isEmpty())
        std::printf("scale: no reference sample, the month is its own reference\n");
    else
        std::printf("scale: program's month %.3f s here, %.3f s on %s\n", deleteMonth.program,
                    referenceMonth, qPrintable(arguments.reference));
    std::printf("client peak RSS: %ld kB before, %ld kB after\n", rssBefore, PeakRssKb());
    std::printf("refresh_ratio=%.2f delete_ratio=%.2f refresh_s=%.3f delete_s=%.3f day_s=%.3f "
                "scale_ratio=%.2f\n",
                refresh.Ratio(), deleteMonth.Ratio(), refresh.program, deleteMonth.program,
                deleteDay.program, deleteMonth.program / referenceMonth);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    TApplication application(qt);
    try {
        const Arguments arguments = ReadArguments(QCoreApplication::arguments());
        application.Initialize();
        Run(arguments);
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
