/*
 * Sets the default locale that QLocale objects constructed without arguments take.
 */
#include "app/ProgramLanguage.h"

#include <QLocale>

void UseProgramLanguage() {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}
