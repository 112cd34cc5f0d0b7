#pragma once

#include "platform/ibx/TIBDatabase.h"
#include "platform/ibx/TIBQuery.h"
#include "platform/ibx/TIBTransaction.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// The three database components wired as the main window wires them, on an embedded database
// of the test's own whose table `items` holds the ids 1 to ItemCount.
class ItemsFixture : public ::testing::Test {
protected:
    static constexpr int ItemCount = 3;

    ItemsFixture();
    void SetUp() override;

    void Connect();
    void Execute(const QString& statement);
    // Counted by isql, whose embedded engine can open the file only once this process holds
    // it no more: a connection of ours left open fails the count.
    qint64 ItemsByIsql() const;

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("items.fdb"));
    TIBDatabase database{nullptr};
    TIBTransaction transaction{nullptr};
    TIBQuery query{nullptr};
};
