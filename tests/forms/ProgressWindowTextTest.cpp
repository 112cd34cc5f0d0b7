// The progress window over the main window, in the font the program gives it, at the longest
// texts the deletion tells (seven digits in every number) and at texts longer than any it tells
// yet: each shows whole, as wide and as high as where nothing cuts it, the controls stay one
// under the other with the button centred below them, and the window stays on the screen,
// also when it grows by the bottom edge of it.
#include "platform/forms/TProgressDialog.h"
#include "purge/DeletionSteps.h"
#include "purge/PurgeTexts.h"
#include "tests/forms/WindowFixture.h"
#include "tests/support/TextInk.h"

#include <QApplication>
#include <QFontInfo>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <optional>
#include <vector>

namespace {

const QString ItemsStep = QStringLiteral("Удаление РПО…");
// Ten thousand minutes.
constexpr qint64 LongestElapsedMs = 599'999'000;

// What the work tells, from the step on: without a line it counts nothing.
struct ShownTexts {
    const char* name;
    QString step;
    QString line;
    qint64 done = 0;
    qint64 total = 0;
    std::optional<qint64> remainingMs;
    QString answer;
};

void PrintTo(const ShownTexts& texts, std::ostream* out) {
    *out << texts.name;
}

QString Line(DeletionSteps::Rows deleted, DeletionSteps::Rows expected) {
    return DeletionSteps::Line(deleted, expected);
}

// Counted on: 5 000 000 items and 4 999 999 transfers.
constexpr DeletionSteps::Rows Expected{5'000'000, 4'999'999};

std::vector<ShownTexts> LongestTexts() {
    return {
        {"FreedTransfersWhileOthersFinish",
         QStringLiteral("Ожидание завершения работы других пользователей…"),
         Line({5'000'000, 6'234'566}, Expected), 11'234'566, 9'999'999, std::nullopt, QString()},
        {"FreedRecordsWhileTheCommitRefusesToStop", QStringLiteral("Сохранение изменений…"),
         Line({6'234'567, 4'999'999}, Expected), 11'234'566, 9'999'999, std::nullopt,
         CommitRefusalText()},
        {"TheTimeLeftWhileOthersFinish",
         QStringLiteral("Ожидание завершения работы других пользователей…"),
         Line({4'999'999, 0}, Expected), 4'999'999, 9'999'999, 5'999'999'000, QString()},
        {"ACountThatIsStopping", QStringLiteral("Подсчёт оставшихся РПО и переводов…"), QString(),
         0, 0, std::nullopt, QStringLiteral("Отменяется…")},
        // Longer than any the program has yet, with a word longer than the designed line.
        {"AStepNamingAFile",
         QStringLiteral("Сохранение удаляемых записей в архив "
                        "ZHTL_ARCHIVE_2013_01_01_TO_2013_01_31_DELETED_RECORDS.FBK…"),
         Line({4'999'999, 4'999'999}, Expected), 9'999'998, 9'999'999, 61'000, CommitRefusalText()},
    };
}

class ProgressWindowText : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        WriteIniFor(TrickyDatabase());
        ASSERT_NO_FATAL_FAILURE(CreateWindows());
    }

    // Shown over the main window at the bottom right corner of the screen, where it can only
    // grow off it, with the first step of a deletion.
    std::unique_ptr<TProgressDialog> ShowProgress() {
        const QRect available = form1->screen()->availableGeometry();
        const QSize frame = form1->frameGeometry().size();
        form1->move(available.right() + 1 - frame.width(), available.bottom() + 1 - frame.height());
        auto dialog = std::make_unique<TProgressDialog>(form1.get());
        dialog->OnCancel = [](TObject*) {};
        dialog->SetStep(ItemsStep);
        dialog->SetElapsed(0);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }
};

// The text of `label` shows whole: its ink, inside the label, is as wide and as high as that
// of the same text drawn wrapped at the label's width where nothing cuts it.
void ExpectWhole(TLabel* label) {
    const std::string name =
        label->objectName().toStdString() + ": " + label->Caption().toStdString();
    const QRect ink = textink::InkOf(*label);
    ASSERT_FALSE(ink.isEmpty()) << name;
    const QSize uncut = textink::UncutInk(label->Caption(), label->font(), label->width());
    EXPECT_LE(std::abs(ink.width() - uncut.width()), 1) << name << " " << uncut.width();
    EXPECT_LE(std::abs(ink.height() - uncut.height()), 1) << name << " " << uncut.height();
    EXPECT_LE(uncut.width(), label->width()) << name;
}

// Each shown control inside the window and below the one before it; the bar as wide as the
// texts; the button centred under them.
void ExpectLaidOut(const TProgressDialog& dialog) {
    std::vector<const QWidget*> rows{dialog.StepLabel, dialog.TimeLabel};
    if (dialog.ProgressBar->isVisible())
        rows.insert(rows.end(), {dialog.ProgressBar, dialog.ProgressLabel});
    rows.insert(rows.end(), {dialog.AnswerLabel, dialog.CancelButton});
    int bottom = -1;
    for (const QWidget* row : rows) {
        const std::string name = row->objectName().toStdString();
        EXPECT_TRUE(dialog.rect().contains(row->geometry())) << name;
        EXPECT_GT(row->y(), bottom) << name;
        bottom = row->geometry().bottom();
    }
    if (dialog.ProgressBar->isVisible()) {
        EXPECT_EQ(dialog.ProgressBar->x(), dialog.StepLabel->x());
        EXPECT_EQ(dialog.ProgressBar->width(), dialog.StepLabel->width());
    }
    EXPECT_LE(std::abs(dialog.CancelButton->geometry().center().x() - dialog.rect().center().x()),
              1);
}

// The window system takes a moment to carry out the size the window set itself.
bool Resized(const QWidget& window) {
    return QTest::qWaitFor([&] { return window.size() == window.minimumSize(); }, 60'000);
}

// The window system takes a moment to carry out a move.
bool OnTheScreen(const QWidget& window) {
    return QTest::qWaitFor(
        [&] { return window.screen()->availableGeometry().contains(window.frameGeometry()); },
        60'000);
}

class ProgressWindowTexts : public ProgressWindowText,
                            public ::testing::WithParamInterface<ShownTexts> {};

TEST_P(ProgressWindowTexts, ShowWholeWithTheControlsApartAndTheWindowOnTheScreen) {
    const ShownTexts& texts = GetParam();
    const std::unique_ptr<TProgressDialog> dialog = ShowProgress();
    // The main window's Tahoma of 11 pixels, which an installed face stands in for.
    const QFontInfo face(dialog->StepLabel->font());
    EXPECT_TRUE(face.family() == QStringLiteral("Liberation Sans") ||
                face.family() == QStringLiteral("DejaVu Sans"))
        << face.family().toStdString();
    EXPECT_EQ(face.pixelSize(), 11);
    dialog->SetStep(texts.step);
    dialog->SetElapsed(LongestElapsedMs);
    if (!texts.line.isEmpty())
        dialog->SetProgress(texts.done, texts.total, texts.remainingMs, texts.line);
    if (!texts.answer.isEmpty())
        dialog->ShowCancelAnswer(texts.answer);
    ASSERT_TRUE(Resized(*dialog)) << testing::PrintToString(dialog->size());

    std::vector<TLabel*> labels{dialog->StepLabel, dialog->TimeLabel, dialog->AnswerLabel};
    if (!texts.line.isEmpty())
        labels.push_back(dialog->ProgressLabel);
    for (TLabel* label : labels)
        if (!label->Caption().isEmpty())
            ExpectWhole(label);
    EXPECT_EQ(dialog->ProgressBar->isVisible(), !texts.line.isEmpty());
    ExpectLaidOut(*dialog);
    EXPECT_TRUE(OnTheScreen(*dialog)) << testing::PrintToString(dialog->frameGeometry());
}

INSTANTIATE_TEST_SUITE_P(Longest, ProgressWindowTexts, ::testing::ValuesIn(LongestTexts()),
                         ::testing::PrintToStringParamName());

// Texts that fit leave the window as it was designed.
TEST_F(ProgressWindowText, TextsThatFitKeepTheDesignedSize) {
    const std::unique_ptr<TProgressDialog> dialog = ShowProgress();
    EXPECT_EQ(dialog->size(), QSize(320, 104));
    dialog->SetProgress(7, 12, 3000, QStringLiteral("Удалено 7 из 12"));
    dialog->ShowCancelAnswer(QStringLiteral("Отменяется…"));
    ASSERT_TRUE(Resized(*dialog));
    EXPECT_EQ(dialog->size(), QSize(320, 144));
    ExpectLaidOut(*dialog);
}

// A long step comes and goes among short ones; the button does not move under the pointer each
// time.
TEST_F(ProgressWindowText, TheButtonStaysPutAsALongStepComesAndGoes) {
    const QString waiting = QStringLiteral("Ожидание завершения работы других пользователей…");
    const std::unique_ptr<TProgressDialog> dialog = ShowProgress();
    dialog->SetProgress(7, 12, std::nullopt, QStringLiteral("Удалено 7 из 12"));
    dialog->SetStep(waiting);
    const QRect button = dialog->CancelButton->geometry();
    for (const QString& step : {ItemsStep, waiting, ItemsStep}) {
        dialog->SetStep(step);
        EXPECT_EQ(dialog->CancelButton->geometry(), button) << step.toStdString();
        ExpectWhole(dialog->StepLabel);
    }
}

} // namespace
