#include "app/Program.h"
#include "platform/forms/TApplication.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    TApplication application(qt);
    return RunProgram();
}
