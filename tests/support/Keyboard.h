#pragma once

#include <QString>

class QWidget;

// Types `text` into `widget` one key at a time, as a keyboard does; unlike QTest::keyClicks it
// takes any Unicode character, Cyrillic included.
void TypeText(QWidget* widget, const QString& text);
