/*
 * Shows a Yes/No message box with No arranged as its answer, then checks the returned code and the
 * Russian button captions.
 */
#include "platform/forms/TApplication.h"
#include "tests/support/ModalAnswers.h"

#include <gtest/gtest.h>

namespace {

TEST(Translation, TheStandardButtonsSpeakTheUsersLanguage) {
    ASSERT_EQ(QLocale::system().language(), QLocale::Russian) << "run with LANG=ru_RU.UTF-8";
    Application->Initialize();
    // The answer must be set up first, because MessageBox() blocks until the box closes.
    const auto seen = AnswerMessageBox(QMessageBox::No);
    EXPECT_EQ(Application->MessageBox(QStringLiteral("Удалить?"), QStringLiteral("Удалить записи?"),
                                      TApplication::MB_YESNO),
              TApplication::IDNO);
    QStringList captions = seen->ButtonTexts;
    captions.sort();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("&Да"), QStringLiteral("&Нет")}));
}

} // namespace
