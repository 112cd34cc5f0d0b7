/*
 * Creates the two forms and drives the first for a benchmark: the constructor puts the range into
 * its pickers, and Delete checks a deletion against the form's counts and caption.
 */
#include "bench/PurgeWindow.h"

#include "bench/SettingsForRun.h"
#include "forms/Unit2.h"
#include "platform/forms/TApplication.h"

#include <stdexcept>

PurgeWindow::PurgeWindow(const QString& database, const bench::Range& range,
                         const QString& archiveFolder) {
    // Lives until the constructor ends, so data.ini exists while the forms are created and is
    // removed afterwards.
    const SettingsForRun settings(database, range, {QStringLiteral("SYSDBA"), QString()},
                                  archiveFolder);
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    form = Form1;
    form->Date1->SetDate(range.first);
    form->Date2->SetDate(range.last);
}

void PurgeWindow::Refresh() const {
    form->Date1Change(form);
}

// Parents whose last children went are free to go now: fewer, but not always none.
WindowDeletion PurgeWindow::Delete() const {
    // Taken before the run, because the same fields are read again after it for comparison.
    const int items = form->RpoCount;
    const int transfers = form->RemittanceCount;
    WindowDeletion deletion = WindowDeletion::Run(*form);
    if (!form->Label4->Caption().startsWith(QStringLiteral("РПО/Переводы=")) ||
        !bench::Fewer(form->RpoCount, items) || !bench::Fewer(form->RemittanceCount, transfers))
        throw std::runtime_error("deletion did not finish: " +
                                 form->Label4->Caption().toStdString());
    return deletion;
}
