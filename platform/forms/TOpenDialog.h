#pragma once

#include <QObject>
#include <QString>

// The file-open dialog. Its filter is written as pairs "description|patterns|...". Qt's own
// dialog is used, never a native one, so it looks and behaves the same everywhere.
class TOpenDialog : public QObject {
    Q_OBJECT

public:
    TOpenDialog(QObject* owner, const char* name);

    QString FileName;
    QString Filter;
    // The extension given to a typed name that has none; "*.ib" and "ib" mean the same.
    QString DefaultExt;

    // Shows the dialog modally, starting at FileName (a file or a folder with its trailing
    // separator). True when the user chose a file, which FileName then holds.
    bool Execute();

    // The name filters Qt's dialog takes for a filter written as pairs.
    static QStringList NameFilters(const QString& filter);
};
