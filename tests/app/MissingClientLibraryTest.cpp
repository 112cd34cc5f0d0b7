// Runs where the Firebird client library cannot be loaded (CTest hides it in a mount namespace
// of this test alone): the program must say which library it misses and end cleanly.
#include "app/Program.h"
#include "forms/Unit1.h"
#include "tests/support/ModalAnswers.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(MissingClientLibrary, TheErrorNamesTheLibraryAndTheProgramEnds) {
    const auto error = AnswerMessageBox(QMessageBox::Ok);
    EXPECT_EQ(RunProgram(), 0);
    ASSERT_TRUE(error->Shown);
    EXPECT_TRUE(error->Text.contains(QStringLiteral("libfbclient.so.2")))
        << error->Text.toStdString();
    EXPECT_EQ(error->Icon, QMessageBox::Critical);
    EXPECT_EQ(error->Title, QStringLiteral("Удаление ЖТЛ"));
    EXPECT_EQ(Form1, nullptr);
}

} // namespace
