// What the deletion's progress says: the rows the confirmation named, those beyond them told
// apart in Russian, and the wait for rows another user holds once the readings stand still.
#include "purge/DeletionSteps.h"

#include "tests/support/QtPrinters.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

struct LineCase {
    DeletionSteps::Rows deleted;
    const char* line;
};

void PrintTo(const LineCase& each, std::ostream* out) {
    *out << each.deleted.Items << " items, " << each.deleted.Transfers << " transfers";
}

class DeletionStepsLine : public testing::TestWithParam<LineCase> {};

// The confirmation named 9 items and 3 transfers.
TEST_P(DeletionStepsLine, CountsUpToTheConfirmationsRowsAndTellsTheRestApart) {
    EXPECT_EQ(DeletionSteps::Line(GetParam().deleted, {9, 3}), QString::fromUtf8(GetParam().line));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DeletionStepsLine,
    testing::Values(LineCase{{7, 0}, "Удалено 7 из 12"}, LineCase{{9, 3}, "Удалено 12 из 12"},
                    LineCase{{8, 3}, "Удалено 11 из 12"},
                    LineCase{{9, 4}, "Удалено 12 из 12 (и ещё 1 освободившийся перевод)"},
                    LineCase{{9, 6}, "Удалено 12 из 12 (и ещё 3 освободившихся перевода)"},
                    LineCase{{9, 8}, "Удалено 12 из 12 (и ещё 5 освободившихся переводов)"},
                    LineCase{{9, 14}, "Удалено 12 из 12 (и ещё 11 освободившихся переводов)"},
                    LineCase{{9, 24}, "Удалено 12 из 12 (и ещё 21 освободившийся перевод)"},
                    LineCase{{8, 5}, "Удалено 11 из 12 (и ещё 2 освободившихся перевода)"},
                    // Items beyond the count are rows others made deletable after it.
                    LineCase{{10, 3}, "Удалено 12 из 12 (и ещё 1 освободившаяся запись)"},
                    LineCase{{11, 5}, "Удалено 12 из 12 (и ещё 4 освободившиеся записи)"}));

// The steps and the progress as the dialog would get them.
class RecordedProgress : public WorkProgress {
public:
    void SetStep(const QString& step) override {
        const std::scoped_lock lock(guard);
        last = step;
    }
    void SetProgress(qint64 /*done*/, qint64 /*total*/, const QString& line) override {
        const std::scoped_lock lock(guard);
        lastLine = line;
    }
    QString Step() const {
        const std::scoped_lock lock(guard);
        return last;
    }
    QString Line() const {
        const std::scoped_lock lock(guard);
        return lastLine;
    }

private:
    mutable std::mutex guard;
    QString last;
    QString lastLine;
};

// Readings that stand still, as on a file no one else can open while a stop takes effect, tell
// of no other user: the step stays. Once over, a reading late to come changes nothing.
TEST(DeletionSteps, KeepsItsStepWhileTheReadingsStandStillAndEndsOnWhatWasDeleted) {
    RecordedProgress progress;
    DeletionSteps steps(progress, {9, 3});
    const PurgeStatement items{QString(), {PurgedTable::PaySums, PurgedTable::Items}, true};
    steps.Begin(items);
    EXPECT_EQ(progress.Step(), QStringLiteral("Удаление РПО…"));
    steps.Read({6, 3, 0});
    // Longer than any wait a step could infer from readings alone.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    steps.Read({6, 3, 0});
    EXPECT_EQ(progress.Step(), QStringLiteral("Удаление РПО…"));
    EXPECT_EQ(progress.Line(), QStringLiteral("Удалено 3 из 12"));
    steps.End({9, 4});
    steps.Read({8, 4, 0});
    EXPECT_EQ(progress.Step(), QStringLiteral("Удаление РПО…"));
    EXPECT_EQ(progress.Line(), QStringLiteral("Удалено 12 из 12 (и ещё 1 освободившийся перевод)"));
}

} // namespace
