#pragma once

#include <QList>
#include <QString>
#include <ostream>

// The ids of every row of the three tables the program deletes from, as isql-fb reads them.
struct TableRows {
    QList<qint64> rpo, remittance, paySums;

    static TableRows Of(const QString& database);
    // Every row of the tricky fixture, and what its main range's deletion leaves.
    static TableRows AllTricky();
    static TableRows MainSurvivors();

    bool operator==(const TableRows&) const = default;
};

void PrintTo(const TableRows& rows, std::ostream* out);
