#pragma once

#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "tests/support/FixedClock.h"
#include "tests/support/QtPrinters.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// The program's two windows as start-up makes them, on a data.ini that the test writes
// beside the test executable, where the program looks for it; the user's own configuration
// folder is the test's. The clock stands at
// FixedClock::TestNow().
class WindowFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static QString IniPath();
    QString UsersConfigHome() const;
    static void WriteIni(const QString& text);
    static QString ReadIni();
    // A data.ini for `database` with the main range of the tricky fixture.
    static void WriteIniFor(const QString& database,
                            const QString& login = QStringLiteral("SYSDBA"),
                            const QString& password = QString());

    // A fresh copy of the tricky fixture in this test's folder (embedded).
    QString TrickyDatabase(const QString& name = QStringLiteral("tricky.fdb"));

    void CreateWindows();
    // Opens the settings dialog with the gear button, hands it to `work`, and closes it if
    // `work` left it open.
    void InSettings(const std::function<void(TForm2&)>& work);
    // Steps a picker's day down by one with the keyboard, as a person would.
    static void StepDayDown(TDateTimePicker* picker);
    static void StepDayUp(TDateTimePicker* picker);

    QTemporaryDir dir;
    FixedClock clock;
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm2> form2;
};
