/*
 * Starts isql on a database, writes it a statement followed by a marker query, and returns once
 * the marker shows in its output.
 */
#include "tests/support/HeldRow.h"

#include "tests/support/TestServer.h"

#include <QProcess>
#include <gtest/gtest.h>

void HoldRow(QProcess& isql, const QString& database, const QString& statement) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ISC_USER"), testserver::User());
    environment.insert(QStringLiteral("ISC_PASSWORD"), testserver::Password());
    isql.setProcessEnvironment(environment);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), database});
    ASSERT_TRUE(isql.waitForStarted());
    // No commit follows and the input is left open, so isql stays running with its transaction.
    isql.write((statement + QStringLiteral(";\nselect 'held' from rdb$database;\n")).toUtf8());
    QByteArray output;
    // The 120 seconds bound each wait for output, not the whole loop.
    while (!output.contains("held") && isql.waitForReadyRead(120'000))
        output += isql.readAll();
    ASSERT_TRUE(output.contains("held")) << output.toStdString();
}
