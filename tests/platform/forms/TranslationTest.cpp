#include "platform/forms/TApplication.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(Translation, TheStandardButtonsSpeakTheUsersLanguage) {
    ASSERT_EQ(QLocale::system().language(), QLocale::Russian) << "run with LANG=ru_RU.UTF-8";
    Application->Initialize();
    QStringList captions;
    Application->AnswerNextModal([&captions](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* button : box->buttons())
            captions << button->text();
        QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
    });
    EXPECT_EQ(Application->MessageBox(QStringLiteral("Удалить?"), QStringLiteral("Удалить записи?"),
                                      TApplication::MB_YESNO),
              TApplication::IDNO);
    captions.sort();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("&Да"), QStringLiteral("&Нет")}));
}

} // namespace
