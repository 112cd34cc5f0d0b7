// Slow work off the user-interface thread on real widgets: the windows go on painting while
// no handler starts, the progress dialog comes only for work that lasts, it asks the work to
// stop by its button, Esc and its close box, a press meant for it as it goes reaches nothing
// beneath it, and a window's close request waits for the run and the handler around it.
#include "platform/forms/TApplication.h"
#include "platform/forms/TBackgroundRun.h"
#include "platform/forms/TBitBtn.h"
#include "platform/forms/TDateTimePicker.h"
#include "platform/forms/TEdit.h"
#include "platform/forms/TForm.h"
#include "platform/forms/TProgressDialog.h"
#include "tests/support/HeldMonotonicClock.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/QtPrinters.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Shared by the work that sets the step and the check that reads it back from the dialog.
const QString Step = QStringLiteral("Удаление РПО…");

// A window with a handler behind a button and an edit.
class WorkForm : public TForm {
public:
    WorkForm() : TForm(nullptr, "WorkForm") {
        SetCaption(QStringLiteral("Окно"));
        SetClientSize(300, 100);
        button = new TBitBtn(this, "Button");
        button->SetBounds(5, 5, 75, 25);
        button->OnClick = [this](TObject*) { ++clicks; };
        edit = new TEdit(this, "Edit");
        edit->SetBounds(5, 40, 120, 21);
        picker = new TDateTimePicker(this, "Picker");
        picker->SetBounds(5, 70, 120, 21);
        picker->SetDate(QDate(2013, 1, 15));
        // Counts the query and leaves the bool argument alone, so the form does not object to
        // closing.
        OnCloseQuery = [this](TObject*, bool&) { ++closeQueries; };
    }

    TBitBtn* button;
    TEdit* edit;
    TDateTimePicker* picker;
    int clicks = 0;
    int closeQueries = 0;
};

// Work that runs until the test lets it end, or gives up after a bound, far beyond any wait
// of a test that passes, so that a failing test cannot hang.
class HeldWork {
public:
    TBackgroundRun::TWork Work() {
        return [this](TBackgroundRun& run) {
            run.SetStep(Step);
            started = true;
            if (released.wait_for(std::chrono::minutes(2)) == std::future_status::timeout)
                throw std::runtime_error("never released");
        };
    }
    void Release() { release.set_value(); }
    std::atomic<bool> started{false};

private:
    // Must stay declared before `released`, whose initializer takes the future from it; members
    // are initialized in declaration order.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
};

// How far the dialog has shown a counting work: the work tells its next figure only once the
// dialog has shown the last, so that however slow the machine none goes unseen.
class ShownFigures {
public:
    // On the work's thread; gives up after a bound far beyond any wait of a test that passes,
    // so that a failing test cannot hang.
    void AwaitShown(int done) const {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (shown < done) {
            if (std::chrono::steady_clock::now() > bound)
                throw std::runtime_error("the dialog never showed the figure");
            std::this_thread::sleep_for(5ms);
        }
    }
    void Shown(int done) { shown = std::max(shown.load(), done); }

private:
    std::atomic<int> shown{-1};
};

// The first number of a line.
int FigureOf(const QString& line) {
    return QRegularExpression(QStringLiteral("(\\d+)")).match(line).captured(1).toInt();
}

// Null when no modal window is open or when the open one is of another type.
TProgressDialog* ShownProgressDialog() {
    return qobject_cast<TProgressDialog*>(QApplication::activeModalWidget());
}

class BackgroundRun : public ::testing::Test {
protected:
    void SetUp() override {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // The tests set focus and send keys, which needs the form to be the active window.
        QApplication::setActiveWindow(&form);
    }
    // Every test must leave the application as it found it: no busy cursor, no active run and no
    // close request waiting.
    void TearDown() override {
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor was left on";
        EXPECT_EQ(Application->ActiveRun(), nullptr);
        EXPECT_FALSE(Application->ClosePending());
    }

    // Runs `check` in the event loop `afterMs` after the run began, then lets the work end.
    void ExecuteHeld(TBackgroundRun& run, int afterMs, const std::function<void()>& check) {
        // The timer is set before Execute, which returns only after the work ends but keeps
        // serving events meanwhile. The references it captures stay valid because this function is
        // still waiting in Execute. A failed ASSERT inside `check` leaves `check` alone, so
        // Release still follows and the run ends.
        QTimer::singleShot(afterMs, [&] {
            check();
            work.Release();
        });
        run.Execute(work.Work());
    }

    // Runs `check` in the event loop once `ready` holds during the run, however late that comes
    // on a busy machine, then lets the work end.
    void ExecuteHeldUntil(TBackgroundRun& run, const std::function<bool()>& ready,
                          const std::function<void()>& check) {
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!ready())
                return;
            poll.stop();
            check();
            work.Release();
        });
        poll.start(10);
        run.Execute(work.Work());
    }

    WorkForm form;
    HeldWork work;
};

TEST_F(BackgroundRun, QuickWorkShowsNothingAndItsFailureComesBackWhole) {
    bool dialogShown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout,
                     [&] { dialogShown = dialogShown || ShownProgressDialog() != nullptr; });
    watch.start(10);
    QElapsedTimer took;
    took.start();
    TBackgroundRun(&form).Execute([](TBackgroundRun& run) { run.SetStep(Step); });
    // A machine busy enough may hold even this work past the delay, and then the dialog is due.
    if (took.elapsed() < TBackgroundRun::ProgressDelayMs) {
        EXPECT_FALSE(dialogShown);
    }

    try {
        TBackgroundRun(&form).Execute(
            [](TBackgroundRun&) { throw Exception(QStringLiteral("сбой связи")); });
        ADD_FAILURE() << "the failure did not come back";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message, QStringLiteral("сбой связи"));
    }
    EXPECT_THROW(TBackgroundRun(&form).Execute(
                     [](TBackgroundRun&) { throw std::runtime_error("out of luck"); }),
                 std::runtime_error);
}

TEST_F(BackgroundRun, WhileItRunsTheWindowsPaintAndNoHandlerStarts) {
    TBackgroundRun run(&form);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        form.update();
    });
    ticker.start(20);
    int paints = 0;
    struct PaintCounter : QObject {
        int* paints;
        explicit PaintCounter(int* paints) : paints(paints) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                ++*paints;
            return false;
        }
    } counter(&paints);
    form.installEventFilter(&counter);

    // Only a window that goes on painting meanwhile gets there: the work cannot end before.
    ExecuteHeldUntil(
        run, [&] { return work.started && ticks >= 5 && paints >= 3; },
        [&] {
            QTest::mouseClick(form.button, Qt::LeftButton);
            form.edit->setFocus();
            QTest::keyClicks(form.edit, QStringLiteral("abc"));
            form.picker->setFocus();
            form.picker->setCurrentSection(QDateTimeEdit::DaySection);
            QTest::keyClick(form.picker, Qt::Key_Up);
            EXPECT_EQ(form.clicks, 0);
            EXPECT_TRUE(form.edit->Text().isEmpty());
            EXPECT_EQ(form.picker->Date(), QDate(2013, 1, 15));
            // Busy instead once a slow machine has brought the progress dialog.
            EXPECT_EQ(QApplication::overrideCursor()->shape(),
                      ShownProgressDialog() ? Qt::BusyCursor : Qt::WaitCursor);
        });
    form.removeEventFilter(&counter);

    QTest::mouseClick(form.button, Qt::LeftButton);
    EXPECT_EQ(form.clicks, 1);
    QTest::keyClick(form.picker, Qt::Key_Up);
    EXPECT_EQ(form.picker->Date(), QDate(2013, 1, 16));
}

// A timer reaches the windows during a run, as a picker's auto-repeat does, and its handler
// asks for a run of its own.
TEST_F(BackgroundRun, ARunAskedForDuringAnotherIsRefusedAndRunsNothing) {
    TBackgroundRun run(&form);
    bool innerWorked = false;
    bool refused = false;
    int handled = 0;
    ExecuteHeld(run, 200, [&] {
        // The handler itself does start, as `handled` shows; what is refused is the run it asks
        // for.
        Application->HandleEvent([&] {
            ++handled;
            TBackgroundRun inner(&form);
            try {
                inner.Execute([&](TBackgroundRun&) { innerWorked = true; });
            } catch (const TBackgroundRun::Refused&) {
                refused = true;
                // Thrown on so that it reaches HandleEvent, as it would from a handler that does
                // not catch it.
                throw;
            }
        });
        // The refused run must not have replaced or cleared the outer one.
        EXPECT_EQ(Application->ActiveRun(), &run);
        EXPECT_EQ(ShownProgressDialog(), nullptr) << "the refusal was shown";
    });
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(refused);
    EXPECT_FALSE(innerWorked);
    EXPECT_EQ(Application->ActiveRun(), nullptr);
    bool worked = false;
    TBackgroundRun(&form).Execute([&](TBackgroundRun&) { worked = true; });
    EXPECT_TRUE(worked) << "a run after the first was refused";
}

// Ending the application's loop ends every event loop; the window must still be served until
// the work ends, here by the timer that lets the work end.
TEST_F(BackgroundRun, AQuitOfTheApplicationDoesNotEndTheWaitBeforeTheWork) {
    TBackgroundRun run(&form);
    bool released = false;
    QTimer::singleShot(100, [] { QCoreApplication::exit(0); });
    QTimer::singleShot(400, [&] {
        released = true;
        work.Release();
    });
    EXPECT_NO_THROW(run.Execute(work.Work()));
    EXPECT_TRUE(released);
}

TEST_F(BackgroundRun, LastingWorkShowsItsStepAndTimeWithoutAWayToStopWhenItHasNone) {
    TBackgroundRun run(&form);
    ExecuteHeldUntil(
        run, [] { return ShownProgressDialog() != nullptr; },
        [&] {
            TProgressDialog* dialog = ShownProgressDialog();
            EXPECT_EQ(dialog->windowTitle(), form.Caption());
            EXPECT_EQ(dialog->StepLabel->Caption(), Step);
            // The time so far, which a busy machine may have brought past a second.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^Прошло \\d+:\\d\\d$"))
                            .match(dialog->TimeLabel->Caption())
                            .hasMatch())
                << dialog->TimeLabel->Caption().toStdString();
            EXPECT_FALSE(dialog->CancelButton->isVisible());
            QTest::keyClick(dialog, Qt::Key_Escape);
            dialog->close();
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        });
    EXPECT_EQ(ShownProgressDialog(), nullptr);
}

// The watch of the steps that must show no box: the progress dialog that a slow machine brings
// is none, and is left to the work; a box is recorded and closed.
TEST_F(BackgroundRun, TheWatchForUnexpectedWindowsLeavesTheProgressDialogAlone) {
    const UnexpectedModalWatch watch;
    TBackgroundRun run(&form);
    int asked = 0;
    run.OnCancel = [&] {
        ++asked;
        return true;
    };
    ExecuteHeldUntil(
        run, [] { return ShownProgressDialog() != nullptr; },
        [&] {
            // Rounds of a timer started after the watch's, so that the watch has had as many.
            int rounds = 0;
            QTimer counter;
            QObject::connect(&counter, &QTimer::timeout, [&] { ++rounds; });
            counter.start(20);
            EXPECT_TRUE(QTest::qWaitFor([&] { return rounds >= 5; }, 60'000));
            EXPECT_NE(ShownProgressDialog(), nullptr) << "the watch closed the progress dialog";
        });
    EXPECT_EQ(asked, 0) << "the watch stopped the work";
    EXPECT_TRUE(watch.Seen().isEmpty()) << watch.Seen().join('\n').toStdString();

    QMessageBox box(QMessageBox::Critical, form.Caption(), QStringLiteral("Нет связи"));
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box.isVisible(); }, 60'000));
    EXPECT_EQ(watch.Seen(), QStringList{QStringLiteral("Нет связи")});
}

// Work that counts what it does: 10 units every 100 ms or more, of 400.
TEST_F(BackgroundRun, CountedWorkShowsABarThatGrowsAndTheTimeLeftOnceThereIsEnoughToGoOn) {
    TBackgroundRun run(&form);
    std::vector<int> values;
    QStringList lines;
    ShownFigures shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        TProgressDialog* dialog = ShownProgressDialog();
        if (!dialog || !dialog->ProgressBar->isVisible())
            return;
        values.push_back(dialog->ProgressBar->value());
        lines << dialog->ProgressLabel->Caption();
        shown.Shown(FigureOf(lines.last()));
    });
    watch.start(50);
    run.Execute([&shown](TBackgroundRun& progress) {
        progress.SetStep(Step);
        for (int done = 0; done <= 300; done += 10) {
            progress.SetProgress(done, 400, QStringLiteral("Удалено %1 из 400").arg(done));
            shown.AwaitShown(done);
            std::this_thread::sleep_for(100ms);
        }
    });
    ASSERT_FALSE(values.empty()) << "no bar showed";
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << testing::PrintToString(values);
    EXPECT_EQ(values.front(), 0);
    EXPECT_EQ(values.back(), 300);
    // At first the line alone; from two seconds of readings on, the time left. The readings
    // span three seconds or more for 300 units, so the last 100 take a second or more.
    EXPECT_EQ(lines.first(), QStringLiteral("Удалено 0 из 400"));
    const QRegularExpressionMatch last =
        QRegularExpression(QStringLiteral("^Удалено 300 из 400, осталось ~(\\d+):(\\d\\d)$"))
            .match(lines.last());
    ASSERT_TRUE(last.hasMatch()) << lines.last().toStdString();
    EXPECT_GE(last.captured(1).toInt() * 60 + last.captured(2).toInt(), 1)
        << lines.last().toStdString();
}

// Work that goes on past the total it counted on: from there on the bar is busy, neither full
// nor guessing, and the line tells it alone, with no time left.
TEST_F(BackgroundRun, PastItsTotalTheBarIsBusyAndNoTimeLeftIsGuessed) {
    TBackgroundRun run(&form);
    struct Sample {
        int minimum, maximum;
        QString line;
    };
    std::vector<Sample> samples;
    ShownFigures shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        TProgressDialog* dialog = ShownProgressDialog();
        if (!dialog || !dialog->ProgressBar->isVisible())
            return;
        samples.push_back({dialog->ProgressBar->minimum(), dialog->ProgressBar->maximum(),
                           dialog->ProgressLabel->Caption()});
        shown.Shown(FigureOf(samples.back().line));
    });
    watch.start(20);
    run.Execute([&shown](TBackgroundRun& progress) {
        progress.SetStep(Step);
        for (int done = 0; done <= 140; done += 10) {
            progress.SetProgress(done, 100, QStringLiteral("Сделано %1").arg(done));
            shown.AwaitShown(done);
            std::this_thread::sleep_for(200ms);
        }
    });
    ASSERT_FALSE(samples.empty()) << "no bar showed";
    bool sawShort = false;
    bool sawPast = false;
    for (const Sample& sample : samples) {
        const int done = FigureOf(sample.line);
        if (done < 100) {
            sawShort = true;
            EXPECT_EQ(sample.maximum, 100) << sample.line.toStdString();
        } else {
            sawPast = true;
            EXPECT_EQ(sample.maximum, 0) << sample.line.toStdString();
            EXPECT_EQ(sample.minimum, 0);
            EXPECT_FALSE(sample.line.contains(QStringLiteral("осталось")))
                << sample.line.toStdString();
        }
    }
    EXPECT_TRUE(sawShort && sawPast);
    EXPECT_EQ(samples.back().line, QStringLiteral("Сделано 140"));
}

// Counts the mouse events that reach a widget.
class MouseEventCount : public QObject {
public:
    explicit MouseEventCount(QWidget* widget) { widget->installEventFilter(this); }
    int Count() const { return count; }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            ++count;
            break;
        default:
            break;
        }
        return false;
    }

private:
    int count = 0;
};

// The work ends as the person goes for «Отмена»: a press on the spot where the dialog was, as
// it goes or within the double-click interval after, reaches neither the button beneath, which
// would start something new, nor anything else; its release goes with it. Later, or beside
// the dialog's spot, a press is a press, and keys are left to the rules for keys.
TEST_F(BackgroundRun, APressMeantForTheDialogAsItGoesReachesNothingBeneath) {
    WorkForm beside;
    beside.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&beside));
    HeldMonotonicClock clock;
    TBackgroundRun run(&form);
    run.OnCancel = [] { return true; };
    QRect dialogFrame;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (TProgressDialog* dialog = ShownProgressDialog(); dialog && dialog->isVisible()) {
            watch.stop();
            dialogFrame = dialog->frameGeometry();
            work.Release();
        }
    });
    watch.start(20);
    run.Execute(work.Work());
    ASSERT_FALSE(dialogFrame.isNull()) << "no progress dialog";
    beside.move(dialogFrame.right() + 50, dialogFrame.top());
    const auto centre = [](const QWidget* widget) {
        return widget->mapToGlobal(widget->rect().center());
    };
    ASSERT_TRUE(dialogFrame.contains(centre(form.button)));
    ASSERT_FALSE(dialogFrame.contains(centre(beside.button)));

    const MouseEventCount reached(form.button);
    QTest::mouseClick(form.button, Qt::LeftButton);
    EXPECT_EQ(form.clicks, 0) << "the press as the dialog went";
    EXPECT_EQ(reached.Count(), 0);
    QTest::mouseClick(beside.button, Qt::LeftButton);
    EXPECT_EQ(beside.clicks, 1) << "the press beside the dialog's spot";
    form.button->setFocus();
    QTest::keyClick(form.button, Qt::Key_Space);
    EXPECT_EQ(form.clicks, 1) << "the key";
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    clock.Advance(interval);
    QTest::mouseDClick(form.button, Qt::LeftButton);
    EXPECT_EQ(form.clicks, 1) << "the double click at the end of the interval";
    EXPECT_EQ(reached.Count(), 0);
    clock.Advance(1);
    QTest::mouseClick(form.button, Qt::LeftButton);
    EXPECT_EQ(form.clicks, 2) << "the press after the interval";
}

// A stop accepted, the work no longer goes at the pace the time left was reckoned from (a
// deletion rolls back): from «Отменяется…» on the line tells how far it is, without a time left.
TEST_F(BackgroundRun, OnceAStopIsAcceptedTheTimeLeftIsNoLongerShown) {
    TBackgroundRun run(&form);
    run.OnCancel = [] { return true; };
    bool stopped = false;
    QStringList linesAfterTheStop;
    std::atomic<bool> seenEnough{false};
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        TProgressDialog* dialog = ShownProgressDialog();
        if (!dialog || !dialog->ProgressBar->isVisible())
            return;
        if (!stopped && dialog->ProgressLabel->Caption().contains(QStringLiteral("осталось"))) {
            QTest::mouseClick(dialog->CancelButton, Qt::LeftButton);
            stopped = true;
        }
        if (stopped)
            linesAfterTheStop << dialog->ProgressLabel->Caption();
        seenEnough = linesAfterTheStop.size() >= 10;
    });
    watch.start(50);
    run.Execute([&](TBackgroundRun& progress) {
        progress.SetStep(Step);
        QElapsedTimer bound;
        bound.start();
        // 10 units every 50 ms of a total it never reaches.
        for (qint64 done = 0; !seenEnough && bound.elapsed() < 30'000; done += 10) {
            progress.SetProgress(done, 1'000'000, QStringLiteral("Удалено %1").arg(done));
            std::this_thread::sleep_for(50ms);
        }
    });
    ASSERT_TRUE(stopped) << "no time left was ever shown";
    ASSERT_GE(linesAfterTheStop.size(), 10);
    for (const QString& line : linesAfterTheStop)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Удалено \\d+$")).match(line).hasMatch())
            << line.toStdString();
}

enum class StopBy { Button, Enter, Escape, CloseBox };

const char* StopName(StopBy by) {
    switch (by) {
    case StopBy::Button:
        return "Button";
    case StopBy::Enter:
        return "Enter";
    case StopBy::Escape:
        return "Escape";
    case StopBy::CloseBox:
        break;
    }
    return "CloseBox";
}

void PrintTo(StopBy by, std::ostream* out) {
    *out << StopName(by);
}

void AskToStop(TProgressDialog* dialog, StopBy by) {
    switch (by) {
    case StopBy::Button:
        QTest::mouseClick(dialog->CancelButton, Qt::LeftButton);
        break;
    case StopBy::Enter:
        // The button has the focus as the dialog opens.
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
        break;
    case StopBy::Escape:
        // Sent to the button and not to the dialog, so Esc has to work from the widget that holds
        // the focus.
        QTest::keyClick(dialog->CancelButton, Qt::Key_Escape);
        break;
    case StopBy::CloseBox:
        dialog->close();
        break;
    }
}

// Joins the fixture with a parameter, so that the test body runs once for each way of stopping.
class BackgroundRunStop : public BackgroundRun, public ::testing::WithParamInterface<StopBy> {};

TEST_P(BackgroundRunStop, AskedOnceItIsAskedAgainUntilTheWorkEnds) {
    TBackgroundRun run(&form);
    int asked = 0;
    bool ended = false;
    int askedAfterTheEnd = 0;
    run.OnCancel = [&] {
        ++asked;
        askedAfterTheEnd += ended ? 1 : 0;
        return true;
    };
    bool stopAsked = false;
    QTimer stop;
    QObject::connect(&stop, &QTimer::timeout, [&] {
        TProgressDialog* dialog = ShownProgressDialog();
        if (!dialog)
            return;
        stop.stop();
        EXPECT_TRUE(dialog->CancelButton->isVisible());
        EXPECT_TRUE(dialog->CancelButton->isEnabled());
        AskToStop(dialog, GetParam());
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->AnswerLabel->Caption(), QStringLiteral("Отменяется…"));
        EXPECT_FALSE(dialog->CancelButton->isEnabled());
        stopAsked = true;
    });
    stop.start(10);
    // Work that goes on after the stop is asked again and again: it ends only once it has been.
    ExecuteHeldUntil(
        run, [&] { return stopAsked && asked >= 3; }, [] {});
    ended = true;
    QTest::qWait(300);
    EXPECT_EQ(askedAfterTheEnd, 0) << "asked after the work ended";
}

INSTANTIATE_TEST_SUITE_P(Ways, BackgroundRunStop,
                         ::testing::Values(StopBy::Button, StopBy::Enter, StopBy::Escape,
                                           StopBy::CloseBox),
                         [](const testing::TestParamInfo<StopBy>& info) {
                             return StopName(info.param);
                         });

TEST_F(BackgroundRun, AStopRefusedSaysWhyAndTheWorkGoesOn) {
    TBackgroundRun run(&form);
    int asked = 0;
    run.OnCancel = [&] {
        ++asked;
        return false;
    };
    run.CancelRefusedText = QStringLiteral("Уже поздно.");
    ExecuteHeldUntil(
        run, [] { return ShownProgressDialog() != nullptr; },
        [&] {
            TProgressDialog* dialog = ShownProgressDialog();
            QTest::mouseClick(dialog->CancelButton, Qt::LeftButton);
            QTest::keyClick(dialog, Qt::Key_Escape);
            EXPECT_EQ(asked, 1);
            EXPECT_EQ(dialog->AnswerLabel->Caption(), QStringLiteral("Уже поздно."));
            EXPECT_FALSE(dialog->CancelButton->isEnabled());
            EXPECT_TRUE(dialog->isVisible());
        });
}

// A handler that runs work, as a button's does, with a second run after it.
TEST_F(BackgroundRun, ACloseRequestStopsTheRunAndClosesOnceTheHandlerHasReturned) {
    int asked = 0;
    bool secondAskedBeforeItsWork = false;
    int answer = 0;
    Application->HandleEvent([&] {
        TBackgroundRun run(&form);
        run.OnCancel = [&] {
            ++asked;
            return true;
        };
        ExecuteHeld(run, 100, [&] {
            form.close();
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(form.closeQueries, 0);
            EXPECT_EQ(asked, 1);
        });
        EXPECT_TRUE(Application->ClosePending());
        TBackgroundRun second(&form);
        std::atomic<bool> stopped{false};
        second.OnCancel = [&] { return stopped = true; };
        second.Execute([&](TBackgroundRun&) { secondAskedBeforeItsWork = stopped; });
        // The person is not asked anything any more.
        answer = Application->MessageBox(QStringLiteral("Удалить?"), QStringLiteral("Удалить"),
                                         TApplication::MB_YESNO);
        EXPECT_TRUE(form.isVisible());
    });
    EXPECT_TRUE(secondAskedBeforeItsWork);
    EXPECT_EQ(answer, TApplication::IDNO);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 60'000));
    EXPECT_EQ(form.closeQueries, 1);
}

TEST_F(BackgroundRun, ClosingEveryWindowWaitsForTheRunToEnd) {
    WorkForm other;
    other.show();
    Application->HandleEvent([&] {
        TBackgroundRun run(&form);
        ExecuteHeld(run, 100, [&] {
            Application->CloseAllWindows();
            EXPECT_TRUE(form.isVisible());
            EXPECT_TRUE(other.isVisible());
        });
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible() && !other.isVisible(); }, 60'000));
    EXPECT_EQ(form.closeQueries + other.closeQueries, 2);
}

} // namespace
