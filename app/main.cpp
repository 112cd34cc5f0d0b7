#include "Program.h"
#include "TApplication.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    TApplication application(qt);
    return RunProgram();
}
