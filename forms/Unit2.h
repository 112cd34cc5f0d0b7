#pragma once

#include "platform/forms/TBitBtn.h"
#include "platform/forms/TEdit.h"
#include "platform/forms/TForm.h"
#include "platform/forms/TLabel.h"
#include "platform/forms/TOpenDialog.h"
#include "platform/forms/TSpeedButton.h"

// The settings dialog: the connection string, user name and password, a file browser for
// the database and a test of the typed values. It holds no data of its own.
class TForm2 : public TForm {
    Q_OBJECT

public:
    explicit TForm2(QWidget* owner);

    TLabel* Label1;
    TEdit* Edit1;
    TSpeedButton* SpeedButton1;
    TLabel* Label2;
    TEdit* Edit2;
    TLabel* Label3;
    TEdit* Edit3;
    TSpeedButton* SpeedButton2;
    TLabel* Label4;
    TBitBtn* BitBtn2;
    TBitBtn* BitBtn3;
    TOpenDialog* OpenDialog1;

    void FormShow(TObject* Sender);
    void SpeedButton1Click(TObject* Sender);
    void SpeedButton2Click(TObject* Sender);

    // Where the file dialog starts for a connection string: the file itself when it exists,
    // else its folder (with the separator) when that exists, else nothing. A server name
    // and colon in front are never taken for a file or folder.
    static QString InitialFileName(const QString& connectionString);

private:
    void CreateComponents();
};

extern TForm2* Form2;
