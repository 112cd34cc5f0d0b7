/*
 * Builds a new Qt dialog for each call from the public fields, runs it through the application
 * object, and changes FileName only when a file was chosen.
 */
#include "platform/forms/TOpenDialog.h"

#include "platform/forms/TApplication.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

TOpenDialog::TOpenDialog(QObject* owner, const char* name) : QObject(owner) {
    setObjectName(QString::fromLatin1(name));
}

QStringList TOpenDialog::NameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // A last part without a partner is dropped: "A|*.a|B" gives one filter.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts.at(i);
        const QString patterns =
            QString(parts.at(i + 1)).replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt takes the patterns from the parentheses: "Base|*.ib;*.gdb" becomes "Base (*.ib
        // *.gdb)".
        const bool named = description.contains(QLatin1Char('(') + patterns + QLatin1Char(')'));
        filters << (named ? description : description + QStringLiteral(" (") + patterns + ')');
    }
    return filters;
}

bool TOpenDialog::Execute() {
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(objectName());
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // AnyFile also accepts a name that does not exist yet, so a true result does not prove that
    // the file is there.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(NameFilters(Filter));
    dialog.setDefaultSuffix(QString(DefaultExt).remove(QStringLiteral("*.")));
    if (!FileName.isEmpty()) {
        const QFileInfo start(FileName);
        // "/data/" opens that folder with nothing selected; "/data/a.ib" opens /data with a.ib
        // selected.
        dialog.setDirectory(FileName.endsWith(QLatin1Char('/')) ? FileName : start.absolutePath());
        if (!FileName.endsWith(QLatin1Char('/')))
            dialog.selectFile(start.fileName());
    }
    if (Application->ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FileName = dialog.selectedFiles().constFirst();
    return true;
}
