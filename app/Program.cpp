/*
 * Runs the windowed program from its language setting to the end of the message loop. The language
 * comes before Initialize, which loads Qt's texts by it, and exceptions end in an error box.
 */
#include "app/Program.h"

#include "app/ProgramLanguage.h"
#include "app/TerminationRequest.h"
#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "platform/forms/TApplication.h"

#include <QCoreApplication>

int RunProgram() {
    QCoreApplication::setApplicationVersion(QStringLiteral(RPO_PURGE_FILE_VERSION));
    try {
        UseProgramLanguage();
        Application->Initialize();
        // Every box the program shows carries its name, the error dialog's included.
        Application->SetTitle(QStringLiteral("Удаление ЖТЛ"));
        Application->MainFormOnTaskBar = true;
        // Lives inside the try block, so an exception restores the default signal handling before
        // its box is shown.
        TerminationRequest termination([] { Application->CloseAllWindows(); });
        termination.ClaimFromEngine();
        Application->CreateForm(Form1);
        Application->CreateForm(Form2);
        termination.ClaimFromEngine();
        Application->Run();
    } catch (const Exception& error) {
        Application->ShowException(error);
    } catch (...) {
        Application->ShowException(Exception(QString()));
    }
    return 0;
}
