#pragma once

// The program speaks Russian whatever the desktop's language: its own texts are Russian, so
// the widgets' locale (calendar names, first day of the week) and Qt's own texts, loaded by
// the application object's Initialize, must be Russian too. The date fields show and read
// DD.MM.YYYY of themselves, whatever the locale.
void UseProgramLanguage();
