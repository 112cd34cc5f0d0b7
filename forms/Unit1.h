#pragma once

#include "platform/forms/TBackgroundRun.h"
#include "platform/forms/TBitBtn.h"
#include "platform/forms/TDateTimePicker.h"
#include "platform/forms/TForm.h"
#include "platform/forms/TGroupBox.h"
#include "platform/forms/TLabel.h"
#include "platform/forms/TSpeedButton.h"
#include "platform/forms/TStaticText.h"
#include "platform/ibx/TIBDatabase.h"
#include "platform/ibx/TIBQuery.h"
#include "platform/ibx/TIBTransaction.h"
#include "purge/RangePurge.h"
#include "settings/tsys.h"

#include <QDate>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// The main window: which database the program works on, the date range, the counts of what
// that range would delete, and the button that deletes it.
class TForm1 : public TForm {
    Q_OBJECT

public:
    explicit TForm1(QWidget* owner);

    TGroupBox* GroupBox1;
    TLabel* Label1;
    TSpeedButton* SpeedButton4;
    TGroupBox* GroupBox2;
    TLabel* Label2;
    TLabel* Label3;
    TDateTimePicker* Date1;
    TDateTimePicker* Date2;
    TBitBtn* BitBtn1;
    TStaticText* Label4;
    TIBDatabase* IBDatabase1;
    TIBTransaction* IBTransaction1;
    TIBQuery* IBQuery1;

    void FormCreate(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void Date1Change(TObject* Sender);
    void BitBtn1Click(TObject* Sender);
    void SpeedButton4Click(TObject* Sender);

    void SaveSettings();
    bool TestConnection();

    std::unique_ptr<tsys> Settings;
    int RpoCount = 0;
    int RemittanceCount = 0;

private:
    void CreateComponents();
    QStringList LoadSettings(int defaultLeft, int defaultTop);
    static void ShowStoredDate(TDateTimePicker* picker, const QDate& stored,
                               std::optional<QDate>& standIn);
    static std::optional<QDate> DateToSave(const TDateTimePicker* picker,
                                           const std::optional<QDate>& standIn);
    void ShowDatabase();
    // The path as the label shows it, why the defaults are taken where they are, and `why` the
    // database does not open, if it is given.
    QString DatabaseHint(const QString& why) const;
    void CheckDatabaseAtStartup();
    bool RangeIsValid() const;
    void ShowStatus(const QString& text, TColor color);
    QString CountsText() const;
    QString ConfirmationText(const QDate& first, const QDate& last) const;

    // Whether a handler of this window is at work on the database, or any run is going on.
    bool Busy() const;
    // Runs a handler's work with the window marked busy. Once the outermost has returned, a
    // refresh asked for meanwhile follows, once, for the dates then shown.
    void AtWork(const std::function<void()>& work);
    void RunWantedRefresh();

    void RefreshCounts();
    // The path label's colour for a database that opens or not, its hint the path and, for one
    // that does not, `why`; returns `opens`.
    bool ShowReach(bool opens, const QString& why = QString());
    void DeleteRange();
    void ChangeSettings();

    // TestConnection off the user-interface thread, the path label showing its outcome; false
    // too when the user stopped it.
    bool RunConnectionTest();
    // The question's counts, read by `purge` in the deletion's own transaction; false, the
    // status line empty and the path red where the database did not open, when none were read.
    bool CountForDeletion(RangePurge& purge, const QDate& first, const QDate& last);
    void CloseHeldConnection() noexcept;
    // Counts the range off the user-interface thread, the user free to stop it; true when
    // both counts were read, which are then the counts of that range. A count read before a
    // failure or a stop is kept; the path label shows whether the database opened.
    bool CountRange(const QDate& first, const QDate& last);
    bool RunDeletion(RangePurge& purge, const QDate& first, const QDate& last,
                     RangePurge::Deletion& deletion);
    void ShowDeletion(const RangePurge::Deletion& deletion, const QDate& first, const QDate& last);
    // The purge's work on this window's components with the settings' login.
    RangePurge Purge();

    // The range whose completed count RpoCount and RemittanceCount are, if they are one.
    std::optional<std::pair<QDate, QDate>> countedRange;
    int handlersAtWork = 0;
    bool refreshWanted = false;
    // The dates the pickers show in place of stored ones they cannot show, until the user picks
    // another.
    std::optional<QDate> standIn1;
    std::optional<QDate> standIn2;
    // What the user has been told about the settings file and the password's key: a save
    // that fails at the close for one of these reasons says nothing more.
    QStringList toldAboutSettings;
};

extern TForm1* Form1;
