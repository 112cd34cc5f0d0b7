#include "forms/Unit1.h"

#include "forms/Glyphs.h"
#include "forms/StoppableRun.h"
#include "forms/Unit2.h"
#include "forms/WindowPlacement.h"
#include "platform/core/Clock.h"
#include "platform/core/VisibleText.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TBitmap.h"
#include "platform/forms/TScreen.h"
#include "platform/ibx/EIBError.h"
#include "purge/DeletionReport.h"
#include "purge/ECountsChanged.h"
#include "purge/EDeletionInDoubt.h"
#include "purge/ErrorAdvice.h"
#include "purge/PurgeLock.h"
#include "purge/PurgeTexts.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsLocation.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QTimer>

TForm1* Form1 = nullptr;

namespace {
const QString RangeErrorText = QStringLiteral("не верные даты");
const QString TestStep = QStringLiteral("Проверка подключения…");
} // namespace

TForm1::TForm1(QWidget* owner) : TForm(owner, "Form1") {
    CreateComponents();
    OnCloseQuery = [this](TObject* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
    DoCreate([this](TObject* sender) { FormCreate(sender); });
}

void TForm1::CreateComponents() {
    SetCaption(QStringLiteral("Удаление ЖТЛ"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    QIcon icon(TransparentBitmap(MainIcon32));
    icon.addPixmap(TransparentBitmap(MainIcon16));
    setWindowIcon(icon);
    SetDesignedFont(QStringLiteral("Tahoma"), -11);
    SetClientSize(372, 133);

    GroupBox1 = new TGroupBox(this, "GroupBox1");
    GroupBox1->SetBounds(1, 1, 369, 38);
    GroupBox1->SetCaption(QStringLiteral("База данных ЖТЛ"));
    Label1 = new TLabel(GroupBox1, "Label1");
    Label1->SetAutoSize(false);
    Label1->SetBounds(5, 19, 331, 13);
    Label1->SetShowHint(true);
    SpeedButton4 = new TSpeedButton(GroupBox1, "SpeedButton4");
    SpeedButton4->SetBounds(342, 10, 23, 22);
    SpeedButton4->SetGlyph(TransparentBitmap(SettingsGlyph));
    // It takes no focus: the keyboard reaches it through its key.
    SpeedButton4->SetHint(QStringLiteral("Настройки"));
    SpeedButton4->SetShowHint(true);
    SpeedButton4->SetShortCut(QKeySequence(Qt::Key_F2));
    SpeedButton4->OnClick = [this](TObject* sender) { SpeedButton4Click(sender); };

    GroupBox2 = new TGroupBox(this, "GroupBox2");
    GroupBox2->SetBounds(1, 45, 369, 84);
    GroupBox2->SetCaption(QStringLiteral("Удалить записи"));
    Label2 = new TLabel(GroupBox2, "Label2");
    Label2->move(5, 20);
    Label2->SetCaption(QStringLiteral("С"));
    Label3 = new TLabel(GroupBox2, "Label3");
    Label3->move(110, 20);
    Label3->SetCaption(QStringLiteral("По"));
    Date1 = new TDateTimePicker(GroupBox2, "Date1");
    Date1->SetBounds(15, 16, 89, 21);
    Date1->OnChange = [this](TObject* sender) {
        standIn1.reset();
        Date1Change(sender);
    };
    Date2 = new TDateTimePicker(GroupBox2, "Date2");
    Date2->SetBounds(129, 16, 88, 21);
    Date2->OnChange = [this](TObject* sender) {
        standIn2.reset();
        Date1Change(sender);
    };
    BitBtn1 = new TBitBtn(GroupBox2, "BitBtn1");
    BitBtn1->SetBounds(147, 51, 75, 25);
    BitBtn1->SetCaption(QStringLiteral("Удалить"));
    BitBtn1->SetGlyph(TransparentBitmap(DeleteGlyph));
    BitBtn1->OnClick = [this](TObject* sender) { BitBtn1Click(sender); };
    Label4 = new TStaticText(GroupBox2, "Label4");
    Label4->SetBounds(221, 16, 143, 21);

    QWidget::setTabOrder(Date1, Date2);
    QWidget::setTabOrder(Date2, BitBtn1);

    IBDatabase1 = new TIBDatabase(this);
    IBDatabase1->setObjectName(QStringLiteral("IBDatabase1"));
    IBTransaction1 = new TIBTransaction(this);
    IBTransaction1->setObjectName(QStringLiteral("IBTransaction1"));
    IBQuery1 = new TIBQuery(this);
    IBQuery1->setObjectName(QStringLiteral("IBQuery1"));
    RangePurge::Prepare(*IBDatabase1, *IBTransaction1, *IBQuery1);
}

void TForm1::FormCreate(TObject* /*Sender*/) {
    Settings = std::make_unique<tsys>();
    const QSize screen(Screen->Width(), Screen->Height());
    const QSize window(Width(), Height());
    const WindowPosition defaults = DefaultWindowPosition(screen, window);
    toldAboutSettings = LoadSettings(defaults.Left, defaults.Top);
    const WindowPosition clamped = ClampWindowPosition({Left(), Top()}, screen, window);
    SetPosition(clamped.Left, clamped.Top);
    if (!toldAboutSettings.isEmpty())
        Application->MessageBox(toldAboutSettings.join(QStringLiteral("\n\n")), Caption(),
                                TApplication::MB_OK | TApplication::MB_ICONINFORMATION);
    ShowStoredDate(Date1, Settings->Data1.Date(), standIn1);
    ShowStoredDate(Date2, Settings->Data2.Date(), standIn2);
    // Named before the check, which may fail with an error of its own.
    ShowDatabase();
    CheckDatabaseAtStartup();
}

void TForm1::FormCloseQuery(TObject* /*Sender*/, bool& CanClose) {
    // A settings file that cannot be written must not keep the window open.
    CanClose = true;
    try {
        SaveSettings();
    } catch (const Exception& error) {
        // Nobody reads a box at the end of the session: the failure is noted there however
        // often the user was told before.
        if (Application->SessionEnding() || !toldAboutSettings.contains(error.Message))
            Application->ShowException(error);
    }
}

QStringList TForm1::LoadSettings(int defaultLeft, int defaultTop) {
    return SettingsLocation::OfThisProgram().Reader().Load(
        *Settings, {defaultLeft, defaultTop},
        [this](SettingsFile::Placement placement) { SetPosition(placement.Left, placement.Top); });
}

void TForm1::SaveSettings() {
    SettingsLocation::OfThisProgram().Writer().Save(
        {Left(), Top()}, *Settings, DateToSave(Date1, standIn1), DateToSave(Date2, standIn2));
}

// A date the picker cannot show (year 1, say) is not replaced in the file by the one shown in
// its place, today, unless the user picks a date.
void TForm1::ShowStoredDate(TDateTimePicker* picker, const QDate& stored,
                            std::optional<QDate>& standIn) {
    standIn.reset();
    if (stored < picker->minimumDate() || stored > picker->maximumDate())
        standIn = Clock::Today();
    picker->SetDate(standIn.value_or(stored));
}

std::optional<QDate> TForm1::DateToSave(const TDateTimePicker* picker,
                                        const std::optional<QDate>& standIn) {
    if (standIn && picker->Date() == *standIn)
        return std::nullopt;
    return picker->Date();
}

// Odd characters of the path are shown as escapes: the connection gets it as it is. Where
// the defaults are taken, the hint says why.
void TForm1::ShowDatabase() {
    Label1->SetCaption(VisibleText(Settings->File));
    Label1->SetHint(DatabaseHint(QString()));
}

QString TForm1::DatabaseHint(const QString& why) const {
    QString hint = VisibleText(Settings->File);
    if (!Settings->DefaultsNotice.isEmpty())
        hint += QLatin1Char('\n') + Settings->DefaultsNotice;
    if (!why.isEmpty())
        hint += QStringLiteral("\n\n") + why;
    return hint;
}

void TForm1::SpeedButton4Click(TObject* /*Sender*/) {
    if (!Busy())
        AtWork([this] { ChangeSettings(); });
}

void TForm1::ChangeSettings() {
    Form2->SetPosition(Left(), Top());
    if (Form2->ShowModal() != mrOk)
        return;
    Settings->File = Form2->Edit1->Text();
    Settings->Login = Form2->Edit2->Text();
    Settings->Pass = Form2->Edit3->Text();
    Settings->DefaultsNotice.clear();
    try {
        SaveSettings();
    } catch (const Exception& error) {
        // AtWork shows it.
        toldAboutSettings.append(error.Message);
        throw;
    }
    ShowDatabase();
    // The refresh's own opening tells whether the database opens; a range that is not valid,
    // which counts nothing, is tested alone.
    if (!RangeIsValid())
        RunConnectionTest();
    RefreshCounts();
}

bool TForm1::TestConnection() {
    return Purge().TestConnection();
}

RangePurge TForm1::Purge() {
    return {*IBDatabase1,
            *IBTransaction1,
            *IBQuery1,
            {Settings->File, Settings->Login, Settings->Pass}};
}

// The path label tells the outcome, a stop none.
bool TForm1::RunConnectionTest() {
    QString failure;
    bool works = false;
    const bool ran =
        RunStoppable(this, *IBDatabase1, QString(), [&](RunCancellation&, TBackgroundRun& run) {
            run.SetStep(TestStep);
            works = Purge().TestConnection(&failure);
        });
    if (ran)
        ShowReach(works, failure);
    return ran && works;
}

// The counts the question names, read in the transaction the deletion will work in, whose
// connection stays open while the user reads the question: over a long link its opening is the
// larger part of what a deletion waits for.
bool TForm1::CountForDeletion(RangePurge& purge, const QDate& first, const QDate& last) {
    RangePurge::PartialCounts counts;
    bool counted = false;
    const bool ran = RunStoppable(
        this, *IBDatabase1, QString(), [&](RunCancellation& cancellation, TBackgroundRun& run) {
            counted = purge.CountForDeletion(first, last, cancellation, run, counts);
            purge.LetOthersOpenTheFile();
        });
    if (!ran || !counted) {
        CloseHeldConnection();
        ShowStatus(QString(), clWindowText);
        if (ran)
            ShowReach(false, counts.OpenFailureText());
        return false;
    }
    ShowReach(true);
    RpoCount = *counts.Items;
    RemittanceCount = *counts.Transfers;
    countedRange = std::pair(first, last);
    ShowStatus(CountsText(), clWindowText);
    return true;
}

// Off this thread, as any round trip, and stoppable; a failure leaves it closed all the same.
// An ending session waits for no server: what the client gives up, the server drops.
void TForm1::CloseHeldConnection() noexcept {
    if (!IBDatabase1->Connected())
        return;
    try {
        if (Application->SessionEnding())
            IBDatabase1->AbortConnection();
        RunStoppable(this, *IBDatabase1, QString(), [this](RunCancellation&, TBackgroundRun&) {
            IBDatabase1->SetConnected(false);
        });
    } catch (const std::exception&) {
        // The library has given the connection up.
    }
}

bool TForm1::Busy() const {
    return handlersAtWork > 0 || Application->ActiveRun() != nullptr;
}

void TForm1::AtWork(const std::function<void()>& work) {
    ++handlersAtWork;
    const auto leave = qScopeGuard([this] {
        // Posted: the handler that asked is still on the stack of the one that returns.
        if (--handlersAtWork == 0 && refreshWanted)
            QTimer::singleShot(0, this, [this] { RunWantedRefresh(); });
    });
    // A failure is shown with what to do about it first, then its own text; a deletion whose
    // outcome nobody knows is told even to a user who has closed the window meanwhile.
    try {
        work();
    } catch (const EDeletionInDoubt& doubt) {
        Application->ShowOutcome(doubt);
    } catch (const Exception& error) {
        Application->ShowException(Exception(AdvisedMessage(error)));
    }
}

void TForm1::RunWantedRefresh() {
    if (refreshWanted && isVisible())
        Application->HandleEvent([this] { Date1Change(this); });
}

// An unreachable database leaves the status line empty, also where the range is not valid.
void TForm1::CheckDatabaseAtStartup() {
    AtWork([this] {
        if (RangeIsValid())
            RefreshCounts();
        else if (RunConnectionTest())
            RefreshCounts();
        else
            Label4->SetCaption(QString());
    });
}

// Whenever an action has found whether the database opens, the path label tells it, and for
// one that does not, why.
bool TForm1::ShowReach(bool opens, const QString& why) {
    Label1->Font()->SetColor(opens ? clWindowText : clRed);
    Label1->SetHint(DatabaseHint(opens ? QString() : why));
    return opens;
}

bool TForm1::RangeIsValid() const {
    return Date1->Date() <= Date2->Date();
}

void TForm1::ShowStatus(const QString& text, TColor color) {
    Label4->Font()->SetColor(color);
    Label4->SetCaption(text);
}

QString TForm1::CountsText() const {
    return ::CountsText(RpoCount, RemittanceCount);
}

// A date that changes while the window works, by a picker's own timer say, is counted once the
// work has ended: two runs at once would share the one connection.
void TForm1::Date1Change(TObject* /*Sender*/) {
    if (Busy()) {
        refreshWanted = true;
        return;
    }
    AtWork([this] { RefreshCounts(); });
}

void TForm1::RefreshCounts() {
    refreshWanted = false;
    RpoCount = 0;
    RemittanceCount = 0;
    countedRange.reset();
    if (!RangeIsValid()) {
        ShowStatus(RangeErrorText, clRed);
        return;
    }
    ShowStatus(QString(), clWindowText);
    // Stopped, it ends as a failed refresh does, without the error dialog.
    if (CountRange(Date1->Date(), Date2->Date()))
        Label4->SetCaption(CountsText());
}

bool TForm1::CountRange(const QDate& first, const QDate& last) {
    RangePurge::PartialCounts counts;
    const auto keep = qScopeGuard([&] {
        if (counts.Opened || counts.OpenFailure)
            ShowReach(counts.Opened, counts.OpenFailureText());
        RpoCount = counts.Items.value_or(RpoCount);
        RemittanceCount = counts.Transfers.value_or(RemittanceCount);
    });
    bool counted = false;
    const bool ran = RunStoppable(
        this, *IBDatabase1, QString(), [&](RunCancellation& cancellation, TBackgroundRun& run) {
            counted = Purge().CountSelectedRecords(first, last, cancellation, run, counts);
        });
    if (!ran || !counted)
        return false;
    countedRange = std::pair(first, last);
    return true;
}

QString TForm1::ConfirmationText(const QDate& first, const QDate& last) const {
    return ::ConfirmationText(RpoCount, RemittanceCount, first, last);
}

void TForm1::BitBtn1Click(TObject* /*Sender*/) {
    if (!Busy())
        AtWork([this] { DeleteRange(); });
}

// The question names what the deletion's own transaction counts, and what it names is what goes:
// a deletion that would find more asks again. Another run deleting from the database refuses
// the deletion before anything is asked.
void TForm1::DeleteRange() {
    if (!RangeIsValid()) {
        ShowStatus(RangeErrorText, clRed);
        return;
    }
    ShowStatus(CountsText(), clWindowText);
    const QDate first = Date1->Date();
    const QDate last = Date2->Date();
    const PurgeLock lock(Settings->File);
    RangePurge purge = Purge();
    // Whatever ends the action, the connection does not outlive it.
    const auto close = qScopeGuard([this] { CloseHeldConnection(); });
    if (!CountForDeletion(purge, first, last))
        return;
    for (;;) {
        if (Application->MessageBox(ConfirmationText(first, last),
                                    QStringLiteral("Удалить записи?"),
                                    TApplication::MB_YESNO) != TApplication::IDYES)
            return;
        // Until it is known to have changed nothing, the counts are no longer the range's.
        const auto counted = std::exchange(countedRange, std::nullopt);
        RangePurge::Deletion deletion;
        try {
            // Stopped, it has been rolled back whole; the status line keeps the counts it shows.
            if (!RunDeletion(purge, first, last, deletion)) {
                countedRange = counted;
                Application->MessageBox(CancelledText(), Caption(),
                                        TApplication::MB_OK | TApplication::MB_ICONINFORMATION);
                return;
            }
        } catch (const ECountsChanged& changed) {
            RpoCount = changed.Counts.Items;
            RemittanceCount = changed.Counts.Transfers;
            countedRange = std::pair(first, last);
            ShowStatus(CountsText(), clWindowText);
            continue;
        }
        ShowDeletion(deletion, first, last);
        return;
    }
}

// The progress counts on the items and transfers the confirmation named. A failure of the
// database before the commit has ended rolled everything back, which its message says first;
// the program's own refusals (another run deleting) say what they say.
bool TForm1::RunDeletion(RangePurge& purge, const QDate& first, const QDate& last,
                         RangePurge::Deletion& deletion) {
    const RangePurge::Counts named{RpoCount, RemittanceCount};
    // Each deletion its own archive, in the folder the settings name, by its time and range.
    purge.ArchiveInto(Settings->Archive.isEmpty()
                          ? QString()
                          : DeletionArchive::PathInFolder(
                                Settings->Archive, QDateTime::currentDateTime(), first, last));
    try {
        return RunStoppable(this, *IBDatabase1, CommitRefusalText(),
                            [&](RunCancellation& cancellation, TBackgroundRun& run) {
                                deletion = purge.DeleteSelectedRecords(first, last, named,
                                                                       cancellation, run);
                            });
    } catch (const EDeletionInDoubt&) {
        throw;
    } catch (const EIBError& error) {
        throw Exception(FailedDeletionMessage(error));
    }
}

// The status line shows what the range holds now, and a box what went and what else there is to
// tell. Counts the deletion could not read after its commit are read afresh, as any refresh; a
// refresh that fails too leaves the box to say so.
void TForm1::ShowDeletion(const RangePurge::Deletion& deletion, const QDate& first,
                          const QDate& last) {
    std::optional<RangePurge::Counts> remaining = deletion.Remaining;
    if (remaining) {
        RpoCount = remaining->Items;
        RemittanceCount = remaining->Transfers;
        countedRange = std::pair(first, last);
        ShowStatus(CountsText(), clWindowText);
    } else {
        ShowStatus(QString(), clWindowText);
        try {
            RefreshCounts();
        } catch (const Exception&) {
            // The deletion stands; the box tells that what remains is unknown.
        }
        if (countedRange == std::pair(first, last))
            remaining = RangePurge::Counts{RpoCount, RemittanceCount};
    }
    Application->MessageBox(DeletionReport(deletion, remaining).Text(), Caption(),
                            TApplication::MB_OK | TApplication::MB_ICONINFORMATION);
}
