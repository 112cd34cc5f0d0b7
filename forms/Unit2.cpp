/*
 * Builds the settings window, where the user picks and tests a database before saving. FormShow
 * fills the fields from Form1's settings; the window writes nothing back, and TForm1 reads the
 * fields itself once ShowModal returns mrOk. The test button connects through Form1's own
 * IBDatabase1 with the texts as typed, off the user-interface thread. Form1 and its Settings must
 * therefore exist before the window is shown.
 */
#include "forms/Unit2.h"

#include "forms/Glyphs.h"
#include "forms/StoppableRun.h"
#include "forms/Unit1.h"
#include "platform/core/Exception.h"
#include "platform/forms/TBackgroundRun.h"
#include "platform/forms/TBitmap.h"
#include "purge/ConnectDatabase.h"
#include "purge/ErrorAdvice.h"

#include <QFileInfo>

TForm2* Form2 = nullptr;

TForm2::TForm2(QWidget* owner) : TForm(owner, "Form2") {
    CreateComponents();
    OnShow = [this](TObject* sender) { FormShow(sender); };
}

void TForm2::CreateComponents() {
    SetCaption(QStringLiteral("Настройки"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    SetDesignedFont(QStringLiteral("Tahoma"), -11);
    SetClientSize(296, 136);

    Label1 = new TLabel(this, "Label1");
    Label1->move(3, 3);
    Label1->SetCaption(QStringLiteral("Путь к бд ЖТЛ:"));
    Edit1 = new TEdit(this, "Edit1");
    Edit1->SetBounds(3, 17, 265, 21);
    SpeedButton1 = new TSpeedButton(this, "SpeedButton1");
    SpeedButton1->SetBounds(268, 15, 23, 22);
    SpeedButton1->SetGlyph(TransparentBitmap(DatabaseGlyph));
    SpeedButton1->SetHint(QStringLiteral("Выбрать базу данных"));
    SpeedButton1->SetShowHint(true);
    SpeedButton1->SetShortCut(QKeySequence::Open);
    SpeedButton1->OnClick = [this](TObject* sender) { SpeedButton1Click(sender); };
    Label2 = new TLabel(this, "Label2");
    Label2->move(3, 38);
    Label2->SetCaption(QStringLiteral("Логин:"));
    Edit2 = new TEdit(this, "Edit2");
    Edit2->SetBounds(3, 52, 138, 21);
    Label3 = new TLabel(this, "Label3");
    Label3->move(147, 38);
    Label3->SetCaption(QStringLiteral("Пароль:"));
    Edit3 = new TEdit(this, "Edit3");
    Edit3->SetBounds(147, 52, 145, 21);
    Edit3->SetPasswordChar(QLatin1Char('*'));
    SpeedButton2 = new TSpeedButton(this, "SpeedButton2");
    SpeedButton2->SetBounds(211, 78, 82, 22);
    SpeedButton2->SetGlyph(TransparentBitmap(TestGlyph));
    SpeedButton2->SetCaption(QStringLiteral("Проверить"));
    SpeedButton2->SetHint(QStringLiteral("Проверить подключение к БД"));
    SpeedButton2->SetShowHint(true);
    SpeedButton2->SetShortCut(QKeySequence(Qt::Key_F5));
    SpeedButton2->OnClick = [this](TObject* sender) { SpeedButton2Click(sender); };
    Label4 = new TLabel(this, "Label4");
    // The box has a fixed size and does not wrap, so a long error may not fit; the hint carries
    // the same text in full.
    Label4->SetAutoSize(false);
    Label4->SetWordWrap(false);
    Label4->SetBounds(3, 77, 202, 27);
    Label4->SetShowHint(true);
    BitBtn2 = new TBitBtn(this, "BitBtn2");
    BitBtn2->SetBounds(51, 108, 89, 25);
    BitBtn2->SetCaption(QStringLiteral("С&охранить"));
    BitBtn2->SetGlyph(TransparentBitmap(SaveGlyph));
    // Closes the dialog with mrOk, on which TForm1::ChangeSettings copies the fields and saves
    // them; after mrCancel it leaves the settings as they were.
    BitBtn2->ModalResult = mrOk;
    BitBtn3 = new TBitBtn(this, "BitBtn3");
    BitBtn3->SetBounds(155, 108, 89, 25);
    BitBtn3->SetCaption(QStringLiteral("О&тменить"));
    BitBtn3->SetGlyph(TransparentBitmap(CancelGlyph));
    BitBtn3->ModalResult = mrCancel;
    OpenDialog1 = new TOpenDialog(this, "OpenDialog1");
    OpenDialog1->DefaultExt = QStringLiteral("*.ib");
    OpenDialog1->Filter = QStringLiteral("InterBase database (*.ib)|*.ib|Все файлы (*.*)|*.*");
    OpenDialog1->FileName = QStringLiteral("ZHTL.IB");

    QWidget::setTabOrder(Edit1, Edit2);
    QWidget::setTabOrder(Edit2, Edit3);
    QWidget::setTabOrder(Edit3, BitBtn2);
    QWidget::setTabOrder(BitBtn2, BitBtn3);
}

void TForm2::FormShow(TObject* /*Sender*/) {
    Label4->SetHint(QString());
    Label4->SetCaption(QString());
    // Read anew at each showing, so edits dropped by a cancel do not come back.
    Edit1->SetText(Form1->Settings->File);
    Edit2->SetText(Form1->Settings->Login);
    Edit3->SetText(Form1->Settings->Pass);
    Edit1->setFocus();
}

// Picks where the file dialog starts: at the file itself, else in its folder, else with no name.
// «/data/old.ib», with the file gone but the folder there, gives «/data/».
QString TForm2::InitialFileName(const QString& connectionString) {
    const qsizetype colon = connectionString.indexOf(QLatin1Char(':'));
    const qsizetype slash = connectionString.indexOf(QLatin1Char('/'));
    // A colon before the first slash, or with no slash at all, is taken for the end of a server
    // name: in «srv:/data/a.ib» the colon is at 3 and the slash at 4, so no local path is tried.
    // In «/data/a:b.ib» the slash comes first and the path counts as local.
    if (colon >= 0 && (slash < 0 || colon < slash))
        return {};
    if (QFileInfo(connectionString).isFile())
        return connectionString;
    // Without a slash lastIndexOf gives -1, so left(0) yields an empty folder, which the check
    // below passes over.
    const QString folder =
        connectionString.left(connectionString.lastIndexOf(QLatin1Char('/')) + 1);
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    return {};
}

void TForm2::SpeedButton1Click(TObject* /*Sender*/) {
    OpenDialog1->FileName = InitialFileName(Edit1->Text());
    // A cancelled dialog leaves the typed path alone.
    if (OpenDialog1->Execute())
        Edit1->SetText(OpenDialog1->FileName);
}

// Stopped, the test tells nothing: the label is left empty.
void TForm2::SpeedButton2Click(TObject* /*Sender*/) {
    // Copied here because the work runs on another thread, where widgets must not be touched.
    const QString file = Edit1->Text();
    const QString login = Edit2->Text();
    const QString password = Edit3->Text();
    Label4->SetCaption(QString());
    Label4->SetHint(QString());
    try {
        TIBDatabase& database = *Form1->IBDatabase1;
        if (!RunStoppable(this, database, QString(), [&](RunCancellation&, TBackgroundRun& run) {
                run.SetStep(QStringLiteral("Проверка подключения…"));
                ConnectDatabase(database, file, login, password);
                // The connection is the main window's own, so a successful test closes it again
                // before the result is shown.
                database.SetConnected(false);
            }))
            return;
        Label4->Font()->SetColor(clGreen);
        Label4->SetCaption(QStringLiteral("Все Ок!"));
        Label4->SetHint(QString());
    } catch (const Exception& error) {
        Label4->Font()->SetColor(clRed);
        const QString shown = AdvisedMessage(error);
        Label4->SetCaption(shown);
        Label4->SetHint(shown);
    }
}
