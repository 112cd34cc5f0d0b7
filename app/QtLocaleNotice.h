#pragma once

// Qt 6.8 and later tell on standard error, in four lines on every start, that a locale whose
// character encoding is not UTF-8 (LANG=C, or none, as under cron and systemd) was switched to
// UTF-8 for its character handling. That switch is all the program needs: its texts are
// written in UTF-8 whatever the locale. Called before the application object exists, it leaves
// that notice out and every other message of Qt's as it was, its notice of a switch that
// failed among them.
void QuietQtLocaleNotice();
