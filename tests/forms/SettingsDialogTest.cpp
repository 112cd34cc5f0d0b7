/*
 * Drives the settings dialog as a user would, with clicks and keys on real widgets, and checks
 * what then becomes of the main form's settings, labels and ini file. The flow has two halves: the
 * answer to a modal dialog is queued first, then a click or key opens the dialog and the queued
 * callback works it. What the callback sees leaves through shared or captured variables and is
 * mostly checked after the dialog has closed. Tests that depend on stored settings write the ini
 * before they create the windows, so the forms start from known values.
 */
#include "platform/forms/TApplication.h"
#include "tests/forms/WindowFixture.h"
#include "tests/support/FirebirdFixture.h"
#include "tests/support/Keyboard.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestServer.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLineEdit>
#include <QTest>

namespace {

using namespace firebird;

// Builds the status text expected in the main form's Label4: Counts(3, 2) gives
// "РПО/Переводы=3/2".
QString Counts(int items, int transfers) {
    return QStringLiteral("РПО/Переводы=%1/%2").arg(items).arg(transfers);
}

// Replaces a field's text through key events instead of SetText, so the dialog gets the input as
// it would from a user. Selecting all and pressing Delete empties the field first; without that
// the new text would be added to the old.
void Retype(TEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    TypeText(edit, text);
}

// What the settings dialog was showing when the test answered it.
struct DialogSeen {
    // Stays false when the queued answer did not run or met another kind of dialog, which tells
    // those cases apart from a settings dialog with empty fields.
    bool Shown = false;
    QString File, Login, Pass, Status;
};

// Adds to the window fixture one helper that opens and answers the settings dialog and one that
// queues an answer for the file dialog opened from it. They can be nested: AnswerFileDialog is
// called inside the callback given to OpenSettings.
class SettingsDialog : public WindowFixture {
protected:
    // Opens the dialog with the gear button; `answer` works it and closes it.
    std::shared_ptr<DialogSeen> OpenSettings(const std::function<void(TForm2&)>& answer) {
        // Shared between the caller and the queued callback, so the record stays valid for
        // whichever of them lives longer.
        auto seen = std::make_shared<DialogSeen>();
        Application->AnswerNextModal([seen, answer](QWidget* dialog) {
            auto* form = qobject_cast<TForm2*>(dialog);
            // An unexpected dialog is reported and closed, because its modal loop would otherwise
            // keep the test waiting.
            if (!form) {
                ADD_FAILURE() << "expected the settings dialog";
                dialog->close();
                return;
            }
            *seen = {form->isVisible(), form->Edit1->Text(), form->Edit2->Text(),
                     form->Edit3->Text(), form->Label4->Caption()};
            // The snapshot above is taken before this call, so it holds what the dialog loaded by
            // itself and not what the answer typed.
            answer(*form);
            // Covers an answer that leaves the dialog open, so the modal loop still ends.
            if (form->isVisible())
                form->close();
        });
        // The click comes after the answer is queued, since the dialog it opens is modal. The
        // tests read their results straight after OpenSettings returns and so rely on the dialog
        // having been answered and closed by then.
        QTest::mouseClick(form1->SpeedButton4, Qt::LeftButton);
        return seen;
    }

    // Queues the answer of the file dialog: records where it starts, then types `choice`
    // into its name field and opens it, or cancels when `choice` is empty.
    struct FileDialogSeen {
        // An absolute path, as QDir gives it, without a trailing slash for an ordinary folder.
        QString Directory;
        // The name already filled in when the dialog opened, read before `choice` is typed; empty
        // when just a folder was proposed.
        QString NameField;
    };
    // Call it before the click that opens the file dialog. The returned record is empty until that
    // dialog has been answered.
    static std::shared_ptr<FileDialogSeen> AnswerFileDialog(const QString& choice) {
        auto seen = std::make_shared<FileDialogSeen>();
        Application->AnswerNextModal([seen, choice](QWidget* dialog) {
            auto* files = qobject_cast<QFileDialog*>(dialog);
            // "fileNameEdit" is the object name of the name field in Qt's own widget dialog. A
            // null `name` therefore covers both a dialog of another class and a file dialog
            // without Qt's widgets.
            auto* name =
                files ? files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            if (!name) {
                ADD_FAILURE() << "expected Qt's file dialog";
                dialog->close();
                return;
            }
            *seen = {files->directory().absolutePath(), name->text()};
            // The folder and name are already recorded here, so a test that cancels still learns
            // where the dialog started.
            if (choice.isEmpty()) {
                files->reject();
                return;
            }
            // Pasted whole, as a person pastes a path: typed a key at a time, the dialog's
            // completer wanders off into the folders of each prefix.
            name->setFocus();
            name->setText(choice);
            QTest::keyClick(name, Qt::Key_Return);
            // On the offscreen platform Return does not always reach the Open button, and the
            // dialog may still be reading the folder: accept as that button would, until it
            // takes the name, however long a busy machine takes to read the folder.
            for (int tries = 0; files->isVisible() && tries < 600; ++tries) {
                // QFileDialog declares accept as protected, so it is called by name through the
                // meta-object system.
                QMetaObject::invokeMethod(files, "accept");
                // The wait is skipped once the dialog has closed. It also runs the event loop,
                // which lets the folder reading go on; 600 tries of 100 ms limit the whole loop to
                // about a minute.
                if (files->isVisible())
                    QTest::qWait(100);
            }
            // After the last try the dialog is rejected, so the test fails with a message instead
            // of hanging in the modal loop.
            if (files->isVisible()) {
                ADD_FAILURE() << "the file dialog did not take " << choice.toStdString();
                files->reject();
            }
        });
        return seen;
    }
};

// Reads form2 right after CreateWindows without opening it, so sizes, captions, hints and tooltips
// must be in place before the dialog is first shown.
TEST_F(SettingsDialog, HasTheDesignedLayoutAndMasksThePassword) {
    CreateWindows();
    TForm2& dialog = *form2;
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.size(), QSize(296, 136));
    EXPECT_EQ(dialog.Caption(), QStringLiteral("Настройки"));
    EXPECT_EQ(dialog.Edit1->geometry(), QRect(3, 17, 265, 21));
    EXPECT_EQ(dialog.SpeedButton1->geometry(), QRect(268, 15, 23, 22));
    EXPECT_EQ(dialog.Edit2->geometry(), QRect(3, 52, 138, 21));
    EXPECT_EQ(dialog.Edit3->geometry(), QRect(147, 52, 145, 21));
    EXPECT_EQ(dialog.SpeedButton2->geometry(), QRect(211, 78, 82, 22));
    EXPECT_EQ(dialog.Label4->geometry(), QRect(3, 77, 202, 27));
    EXPECT_EQ(dialog.BitBtn2->geometry(), QRect(51, 108, 89, 25));
    EXPECT_EQ(dialog.BitBtn3->geometry(), QRect(155, 108, 89, 25));
    EXPECT_EQ(dialog.BitBtn2->Caption(), QStringLiteral("С&охранить"));
    EXPECT_EQ(dialog.BitBtn3->Caption(), QStringLiteral("О&тменить"));
    // The letters after the ampersands are the buttons' accelerators.
    EXPECT_EQ(QKeySequence::mnemonic(dialog.BitBtn2->text()),
              QKeySequence(Qt::ALT | Qt::Key(0x041E)));
    // QKeySequence::mnemonic gives the letter in upper case: the small "т" after the ampersand
    // becomes "Т", U+0422, just as "о" above becomes "О", U+041E.
    EXPECT_EQ(QKeySequence::mnemonic(dialog.BitBtn3->text()),
              QKeySequence(Qt::ALT | Qt::Key(0x0422)));
    EXPECT_EQ(dialog.SpeedButton1->Hint(), QStringLiteral("Выбрать базу данных"));
    EXPECT_EQ(dialog.SpeedButton2->Hint(), QStringLiteral("Проверить подключение к БД"));
    // Shown with the keys that press them, since they take no focus.
    EXPECT_EQ(dialog.SpeedButton1->toolTip(), QStringLiteral("Выбрать базу данных (Ctrl+O)"));
    EXPECT_EQ(dialog.SpeedButton2->toolTip(), QStringLiteral("Проверить подключение к БД (F5)"));
    dialog.Edit3->SetText(QStringLiteral("пароль"));
    // displayText is what the field draws, while text would return the real password; six letters
    // must show as six asterisks.
    EXPECT_EQ(dialog.Edit3->displayText(), QStringLiteral("******"));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
}

TEST_F(SettingsDialog, CancelAfterTypingChangesNothingAnywhere) {
    const QString database = TrickyDatabase();
    WriteIniFor(database, QStringLiteral("SYSDBA"), QStringLiteral("masterkey"));
    CreateWindows();
    // Kept as raw bytes, so even a rewrite of the same values in another layout would count as a
    // change.
    const QByteArray iniBefore = testfiles::Read(IniPath());
    const QString statusBefore = form1->Label4->Caption();

    const auto first = OpenSettings([](TForm2& dialog) {
        Retype(dialog.Edit1, QStringLiteral("/elsewhere/other.fdb"));
        Retype(dialog.Edit2, QStringLiteral("someone"));
        Retype(dialog.Edit3, QStringLiteral("другой"));
        QTest::mouseClick(dialog.BitBtn3, Qt::LeftButton);
    });
    // An ASSERT, because the fields of `first` are all empty if the dialog was not shown and the
    // checks below would then mislead.
    ASSERT_TRUE(first->Shown);
    EXPECT_EQ(first->File, database);
    EXPECT_EQ(first->Login, QStringLiteral("SYSDBA"));
    EXPECT_EQ(first->Pass, QStringLiteral("masterkey"));
    EXPECT_EQ(form1->Settings->File, database);
    EXPECT_EQ(form1->Settings->Login, QStringLiteral("SYSDBA"));
    EXPECT_EQ(form1->Settings->Pass, QStringLiteral("masterkey"));
    EXPECT_EQ(testfiles::Read(IniPath()), iniBefore);
    EXPECT_EQ(form1->Label1->Caption(), database);
    EXPECT_EQ(form1->Label4->Caption(), statusBefore);

    // Pressing Enter or Esc does not close it either; the close box cancels.
    const auto second = OpenSettings([](TForm2& dialog) {
        Retype(dialog.Edit2, QStringLiteral("someone"));
        QTest::keyClick(dialog.Edit2, Qt::Key_Return);
        QTest::keyClick(dialog.Edit2, Qt::Key_Escape);
        EXPECT_TRUE(dialog.isVisible());
        dialog.close();
    });
    // `second` was recorded before its answer typed anything, so "SYSDBA" here shows that the
    // "someone" typed before the first cancel did not survive in the dialog's own field.
    EXPECT_EQ(second->Login, QStringLiteral("SYSDBA"));
    EXPECT_EQ(form1->Settings->Login, QStringLiteral("SYSDBA"));
    EXPECT_EQ(testfiles::Read(IniPath()), iniBefore);
}

// A desktop minimises a window through its taskbar or "show desktop" and restores it later;
// the window system then shows the dialog again, and what the user typed must stay.
TEST_F(SettingsDialog, MinimisedAndRestoredItKeepsWhatWasTypedAndTheTestResult) {
    WriteIniFor(TrickyDatabase());
    CreateWindows();
    // No database is created under this name, so the connection test must fail and leave an
    // explanation in the label's hint.
    const QString missing = dir.filePath(QStringLiteral("missing.fdb"));
    QString statusBefore, statusAfter;
    OpenSettings([&](TForm2& dialog) {
        Retype(dialog.Edit1, missing);
        Retype(dialog.Edit2, QStringLiteral("someone"));
        QTest::mouseClick(dialog.SpeedButton2, Qt::LeftButton);
        // The hint is compared before and after the two state changes, since it carries the result
        // of the connection test.
        statusBefore = dialog.Label4->Hint();
        dialog.setWindowState(Qt::WindowMinimized);
        dialog.setWindowState(Qt::WindowNoState);
        statusAfter = dialog.Label4->Hint();
        EXPECT_EQ(dialog.Edit1->Text(), missing);
        EXPECT_EQ(dialog.Edit2->Text(), QStringLiteral("someone"));
        // Saving at the end shows that the restored text is also what reaches Settings, not just
        // what the fields display.
        QTest::mouseClick(dialog.BitBtn2, Qt::LeftButton);
    });
    // Guards the comparison below: two empty hints would be equal and prove nothing.
    EXPECT_FALSE(statusBefore.isEmpty());
    EXPECT_EQ(statusAfter, statusBefore);
    EXPECT_EQ(form1->Settings->File, missing);
    EXPECT_EQ(form1->Settings->Login, QStringLiteral("someone"));
}

TEST_F(SettingsDialog, SavingWorkingValuesSwitchesToTheNewDatabase) {
    WriteIniFor(TrickyDatabase());
    const QString second = TrickyDatabase(QStringLiteral("second.fdb"));
    // Makes the second database differ from the first by one RPO and one remittance, so the counts
    // tell which one was read. The rows carrying RPOID 160 are deleted before the RPO row with
    // that ID, so none is left pointing at a deleted row.
    RunScript(second, QStringLiteral("delete from RPOPAYSUM_VALUES where RPOID = 160;\n"
                                     "delete from RPO where ID = 160;\n"
                                     "delete from REMITTANCE where ID = 1;\n"));
    CreateWindows();
    OpenSettings([&](TForm2& dialog) {
        Retype(dialog.Edit1, second);
        Retype(dialog.Edit3, QStringLiteral("секретный-пароль"));
        QTest::mouseClick(dialog.BitBtn2, Qt::LeftButton);
    });
    EXPECT_EQ(form1->Settings->File, second);
    EXPECT_EQ(form1->Settings->Pass, QStringLiteral("секретный-пароль"));
    const QString ini = ReadIni();
    EXPECT_TRUE(ini.contains(QStringLiteral("File=") + second)) << ini.toStdString();
    // Searches for just the first word of the password, so even a part of it written as plain text
    // fails the check.
    EXPECT_FALSE(ini.contains(QStringLiteral("секретный"))) << ini.toStdString();
    EXPECT_EQ(form1->Label1->Caption(), second);
    EXPECT_EQ(form1->Label1->Hint(), second);
    EXPECT_EQ(form1->Label1->Font()->Color(), clWindowText);
    // One less than the first database on both sides, because the script removed one row of each
    // kind. Counts without the minus would mean that the old database was still being read.
    EXPECT_EQ(form1->Label4->Caption(),
              Counts(tricky::MainRpoCount - 1, tricky::MainRemittanceCount - 1));
}

// Saving does not depend on a working connection: the missing path still reaches the ini and
// Label1. The failure shows as a red path and an empty status.
TEST_F(SettingsDialog, ValuesThatDoNotWorkAreSavedAllTheSame) {
    WriteIniFor(TrickyDatabase());
    CreateWindows();
    const QString missing = dir.filePath(QStringLiteral("missing.fdb"));
    OpenSettings([&](TForm2& dialog) {
        Retype(dialog.Edit1, missing);
        QTest::mouseClick(dialog.BitBtn2, Qt::LeftButton);
    });
    EXPECT_TRUE(ReadIni().contains(QStringLiteral("File=") + missing));
    EXPECT_EQ(form1->Label1->Caption(), missing);
    EXPECT_EQ(form1->Label1->Font()->Color(), clRed);
    // Empty rather than the earlier counts, which would belong to a database that is no longer the
    // chosen one.
    EXPECT_TRUE(form1->Label4->Caption().isEmpty());
}

// Runs its tests once for each Reach it is instantiated with, while keeping the dialog helpers of
// the base fixture.
class SettingsDialogOnAServer : public SettingsDialog, public testing::WithParamInterface<Reach> {};

TEST_P(SettingsDialogOnAServer, TheTestButtonReportsSuccessThenFailureWithoutTouchingTheSettings) {
    // An ASSERT, so a false result stops the test here instead of failing at each later step that
    // needs the server.
    ASSERT_TRUE(UseServerOf(GetParam()));
    const QString path = dir.filePath(QStringLiteral("server.fdb"));
    // The returned string, not `path`, is what gets typed into Edit1 and is later expected in the
    // failure hint.
    const QString database = CreateServerDatabase(path, FixtureScript(QStringLiteral("tricky")));
    WriteIniFor(TrickyDatabase());
    CreateWindows();
    // A copy of the object and not of the pointer: a save would change the object behind
    // form1->Settings, and comparing it with itself would prove nothing.
    const tsys before = *form1->Settings;
    // Filled while the dialog is open, because the second connection test overwrites the label's
    // text, hint and colour from the first.
    struct {
        QString okCaption, okHint, failCaption, failHint;
        QColor okColour, failColour;
        bool failCaptionFits = false;
    } seen;
    OpenSettings([&](TForm2& dialog) {
        Retype(dialog.Edit1, database);
        Retype(dialog.Edit2, testserver::User());
        Retype(dialog.Edit3, testserver::Password());
        QTest::mouseClick(dialog.SpeedButton2, Qt::LeftButton);
        seen.okCaption = dialog.Label4->Caption();
        seen.okHint = dialog.Label4->Hint();
        seen.okColour = dialog.Label4->palette().color(QPalette::WindowText);
        // Nothing but the password changes between the two tests, so the failure can be put down
        // to it.
        Retype(dialog.Edit3, QStringLiteral("wrong"));
        QTest::mouseClick(dialog.SpeedButton2, Qt::LeftButton);
        seen.failCaption = dialog.Label4->text();
        seen.failHint = dialog.Label4->Hint();
        // Measures the whole caption in the label's own font against the label's width, so a
        // message that would be cut off fails.
        seen.failCaptionFits =
            QFontMetrics(dialog.Label4->font()).horizontalAdvance(seen.failCaption) <=
            dialog.Label4->width();
        seen.failColour = dialog.Label4->palette().color(QPalette::WindowText);
        QTest::mouseClick(dialog.BitBtn3, Qt::LeftButton);
    });
    EXPECT_EQ(seen.okCaption, QStringLiteral("Все Ок!"));
    EXPECT_TRUE(seen.okHint.isEmpty());
    EXPECT_EQ(seen.okColour, QColor(0, 128, 0));
    EXPECT_EQ(seen.failColour, QColor(255, 0, 0));
    EXPECT_TRUE(seen.failHint.contains(QStringLiteral("password"))) << seen.failHint.toStdString();
    EXPECT_FALSE(seen.failCaption.contains('\n'));
    // The caption must repeat the beginning of the hint, so the short and the long message cannot
    // drift apart.
    EXPECT_TRUE(seen.failHint.startsWith(seen.failCaption));
    // What happened, in one line the label shows whole; what to do, the database tried and the
    // engine's text, in the hint.
    EXPECT_EQ(seen.failCaption, QStringLiteral("Неверный логин или пароль."));
    EXPECT_TRUE(seen.failCaptionFits);
    EXPECT_TRUE(seen.failHint.startsWith(
        QStringLiteral("Неверный логин или пароль.\nПроверьте их в настройках.\nБаза данных: ") +
        database + QStringLiteral("\n\n")))
        << seen.failHint.toStdString();
    EXPECT_EQ(form1->Settings->File, before.File);
    EXPECT_EQ(form1->Settings->Login, before.Login);
    EXPECT_EQ(form1->Settings->Pass, before.Pass);
    // Neither connection test may leave the main form's own connection open.
    EXPECT_FALSE(form1->IBDatabase1->Connected());

    // Shown again, the label keeps its colour; only its text and hint are cleared.
    QColor colourOnReopen;
    const auto reopened = OpenSettings([&](TForm2& dialog) {
        colourOnReopen = dialog.Label4->palette().color(QPalette::WindowText);
        EXPECT_TRUE(dialog.Label4->Hint().isEmpty());
        QTest::mouseClick(dialog.BitBtn3, Qt::LeftButton);
    });
    EXPECT_TRUE(reopened->Status.isEmpty());
    // Red comes from the failed test, the last one to set the colour before the dialog was closed.
    EXPECT_EQ(colourOnReopen, QColor(255, 0, 0));
}

// Keyboard alone: the dialog opens with the gear's key, its two speed buttons answer to the
// keys their hints name without taking the focus, and Enter presses the focused button.
INSTANTIATE_TEST_SUITE_P(Servers, SettingsDialogOnAServer, testing::ValuesIn(ServerReaches),
                         ReachCaseName);

TEST_F(SettingsDialog, TheKeyboardReachesEveryButton) {
    WriteIniFor(TrickyDatabase());
    CreateWindows();
    struct {
        QString browseHint, testHint, status;
        bool fileDialogShown = false;
        bool speedButtonFocused = false;
    } seen;
    // Opens the dialog with F2 in place of the gear button's click, so it cannot use OpenSettings.
    // It returns once `work` has finished or the wait has run out.
    const auto openWithF2 = [this](const std::function<void(TForm2&)>& work) {
        bool done = false;
        Application->AnswerNextModal([&done, work](QWidget* dialog) {
            auto* form = qobject_cast<TForm2*>(dialog);
            if (!form) {
                ADD_FAILURE() << "expected the settings dialog";
                dialog->close();
                return;
            }
            // Keyboard focus and shortcuts belong to the active window, so the dialog is activated
            // before `work` sends any keys.
            QApplication::setActiveWindow(form);
            work(*form);
            done = true;
            if (form->isVisible())
                form->close();
        });
        QApplication::setActiveWindow(form1.get());
        form1->Date1->setFocus();
        // The key goes to the date field and not to the gear button, which shows that F2 works
        // while the focus is elsewhere on the form.
        QTest::keyClick(form1->Date1, Qt::Key_F2);
        // Waits for the callback to finish instead of relying on the key press to have opened the
        // dialog and run it; a minute is the limit.
        EXPECT_TRUE(QTest::qWaitFor([&done] { return done; }, 60'000));
    };
    openWithF2([&](TForm2& dialog) {
        seen.browseHint = dialog.SpeedButton1->toolTip();
        seen.testHint = dialog.SpeedButton2->toolTip();
        // Queued from inside the settings dialog's answer, and before Ctrl+O, so that the file
        // dialog is the next modal to appear.
        Application->AnswerNextModal([&seen](QWidget* files) {
            seen.fileDialogShown = qobject_cast<QFileDialog*>(files) != nullptr;
            files->close();
        });
        dialog.Edit1->setFocus();
        QTest::keyClick(dialog.Edit1, Qt::Key_O, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor([&seen] { return seen.fileDialogShown; }, 60'000));
        // The file dialog has had the activation in the meantime, so it is given back before F5 is
        // sent.
        QApplication::setActiveWindow(&dialog);
        dialog.Edit1->setFocus();
        QTest::keyClick(dialog.Edit1, Qt::Key_F5);
        // The caption is empty until the connection test reports, so any text in it means the
        // result has arrived.
        EXPECT_TRUE(
            QTest::qWaitFor([&dialog] { return !dialog.Label4->Caption().isEmpty(); }, 60'000));
        seen.status = dialog.Label4->Caption();
        seen.speedButtonFocused =
            dialog.SpeedButton1->hasFocus() || dialog.SpeedButton2->hasFocus();
        // Typed so that the Enter on the cancel button has something to discard; Settings->Login
        // must still be "SYSDBA" afterwards.
        Retype(dialog.Edit2, QStringLiteral("someone"));
        dialog.BitBtn3->setFocus();
        QTest::keyClick(dialog.BitBtn3, Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible()) << "Enter on «Отменить»";
    });
    EXPECT_EQ(seen.browseHint, QStringLiteral("Выбрать базу данных (Ctrl+O)"));
    EXPECT_EQ(seen.testHint, QStringLiteral("Проверить подключение к БД (F5)"));
    EXPECT_TRUE(seen.fileDialogShown);
    EXPECT_EQ(seen.status, QStringLiteral("Все Ок!"));
    EXPECT_FALSE(seen.speedButtonFocused);
    EXPECT_EQ(form1->Settings->Login, QStringLiteral("SYSDBA"));

    openWithF2([](TForm2& dialog) {
        // Differs from the stored "SYSDBA" just in case, which is enough for the exact comparisons
        // below to tell a save from no save.
        Retype(dialog.Edit2, QStringLiteral("sysdba"));
        dialog.BitBtn2->setFocus();
        // Key_Enter with the keypad modifier is the Enter of the numeric keypad, a different key
        // code from the Key_Return used on the cancel button.
        QTest::keyClick(dialog.BitBtn2, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_FALSE(dialog.isVisible()) << "Enter on «Сохранить»";
    });
    EXPECT_EQ(form1->Settings->Login, QStringLiteral("sysdba"));
    EXPECT_TRUE(ReadIni().contains(QStringLiteral("Login=sysdba")));
}

TEST_F(SettingsDialog, TheFileDialogStartsWhereTheConnectionStringPoints) {
    const QString database = TrickyDatabase();
    WriteIniFor(database);
    CreateWindows();
    const QString missingInFolder = dir.filePath(QStringLiteral("not-there.fdb"));
    // Four outcomes: an existing file gives itself, a missing file in an existing folder gives
    // that folder with a trailing slash, and both a server prefix and a folder that does not exist
    // give an empty string.
    EXPECT_EQ(TForm2::InitialFileName(database), database);
    EXPECT_EQ(TForm2::InitialFileName(missingInFolder), dir.path() + QLatin1Char('/'));
    EXPECT_EQ(TForm2::InitialFileName(QStringLiteral("localhost:") + database), QString());
    EXPECT_EQ(TForm2::InitialFileName(QStringLiteral("/no/such/folder/x.fdb")), QString());

    // An existing file: the dialog opens in its folder with it selected; cancel keeps Edit1.
    std::shared_ptr<FileDialogSeen> onFile, onFolder, onServer;
    QString kept, chosen;
    OpenSettings([&](TForm2& dialog) {
        // One call answers one file dialog, so it is repeated before each click on SpeedButton1.
        onFile = AnswerFileDialog(QString());
        QTest::mouseClick(dialog.SpeedButton1, Qt::LeftButton);
        kept = dialog.Edit1->Text();

        // A missing file in an existing folder: the dialog opens in that folder.
        Retype(dialog.Edit1, missingInFolder);
        onFolder = AnswerFileDialog(QString());
        QTest::mouseClick(dialog.SpeedButton1, Qt::LeftButton);

        // A server path: no file name; the chosen file replaces the server and colon.
        Retype(dialog.Edit1, QStringLiteral("localhost:") + database);
        onServer = AnswerFileDialog(database);
        QTest::mouseClick(dialog.SpeedButton1, Qt::LeftButton);
        chosen = dialog.Edit1->Text();
        QTest::mouseClick(dialog.BitBtn3, Qt::LeftButton);
    });
    // The pointers are set inside the callback and stay null if it did not run, so this must stop
    // the test before they are dereferenced.
    ASSERT_TRUE(onFile && onFolder && onServer);
    EXPECT_EQ(kept, database);
    EXPECT_EQ(onFile->Directory, dir.path());
    EXPECT_EQ(onFile->NameField, QStringLiteral("tricky.fdb"));
    EXPECT_EQ(onFolder->Directory, dir.path());
    EXPECT_TRUE(onFolder->NameField.isEmpty());
    EXPECT_TRUE(onServer->NameField.isEmpty());
    EXPECT_EQ(chosen, database);
    EXPECT_EQ(form1->Settings->File, database);
}

TEST_F(SettingsDialog, ASettingsFileThatCannotBeWrittenStopsTheSaveAfterTheRecord) {
    const QString database = TrickyDatabase();
    WriteIniFor(database);
    CreateWindows();
    // A folder under the ini's name makes writing fail whatever rights the user has. The file has
    // to go first, since mkpath cannot create a folder where a file exists, and the windows are
    // created earlier so that they still read the good ini.
    QFile::remove(IniPath());
    ASSERT_TRUE(QDir().mkpath(IniPath()));
    const QString other = dir.filePath(QStringLiteral("other.fdb"));
    std::shared_ptr<MessageBoxSeen> error;
    OpenSettings([&](TForm2& dialog) {
        Retype(dialog.Edit1, other);
        // The error box appears while the save click is being handled, so its answer has to be
        // queued before the click.
        error = AnswerMessageBox(QMessageBox::Ok);
        QTest::mouseClick(dialog.BitBtn2, Qt::LeftButton);
    });
    // `error` is null if the callback did not run, and Shown is false if no message box came up;
    // both stop the test here.
    ASSERT_TRUE(error && error->Shown);
    EXPECT_TRUE(error->Text.contains(IniPath())) << error->Text.toStdString();
    EXPECT_EQ(error->Icon, QMessageBox::Critical);
    // These checks fix the order of a save: the record takes the new path before the file is
    // written, and the labels follow after it. When the write fails, Settings holds `other` while
    // Label1 and the counts still show the old database.
    EXPECT_EQ(form1->Settings->File, other);
    EXPECT_EQ(form1->Label1->Caption(), database);
    EXPECT_EQ(form1->Label1->Font()->Color(), clWindowText);
    EXPECT_EQ(form1->Label4->Caption(), Counts(tricky::MainRpoCount, tricky::MainRemittanceCount));
}

} // namespace
