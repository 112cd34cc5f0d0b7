/*
 * Drives one deletion through the window and times its two halves. Both dialog answers are queued
 * before the click, since the handler is expected to show its dialogs while it runs; they share
 * one timer and leave flags that are checked once it returns.
 */
#include "bench/WindowDeletion.h"

#include "bench/BenchSupport.h"
#include "platform/forms/TApplication.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <stdexcept>

WindowDeletion WindowDeletion::Run(TForm1& form, const std::function<void()>& atYes) {
    WindowDeletion deletion;
    bool asked = false;
    bool told = false;
    QElapsedTimer timer;
    Application->AnswerNextModal([&](QWidget* dialog) {
        deletion.toQuestion = bench::Elapsed(timer);
        auto* box = qobject_cast<QMessageBox*>(dialog);
        // Another dialog, such as an error box, is closed unanswered; `asked` stays false, so the
        // run ends in an exception.
        if (!box || !box->button(QMessageBox::Yes)) {
            dialog->close();
            return;
        }
        asked = true;
        if (atYes)
            atYes();
        // Restarted after `atYes`, so the callback's time falls in neither figure.
        timer.start();
        box->button(QMessageBox::Yes)->click();
    });
    Application->AnswerNextModal([&](QWidget* dialog) {
        deletion.fromYes = bench::Elapsed(timer);
        told = true;
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (box)
            deletion.report = box->text();
        if (box && box->button(QMessageBox::Ok))
            box->button(QMessageBox::Ok)->click();
        else
            dialog->close();
    });
    timer.start();
    form.BitBtn1Click(&form);
    if (!asked)
        throw std::runtime_error("the deletion asked no question");
    // A second dialog that is no message box leaves the report empty and fails here too.
    if (!told || !deletion.report.startsWith(QStringLiteral("Удалено РПО:")))
        throw std::runtime_error("the deletion told no result: '" + deletion.report.toStdString() +
                                 "' / status '" + form.Label4->Caption().toStdString() + "'");
    return deletion;
}
