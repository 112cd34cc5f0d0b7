#pragma once

#include <QString>

class QWidget;

// Types `text` into `widget` one key at a time, as a keyboard does; unlike QTest::keyClicks it
// takes any Unicode character, Cyrillic included.
void TypeText(QWidget* widget, const QString& text);

// As the window system hands keys over: each to the window that has the keyboard focus at that
// moment, which gives it to its focused control. Latin characters, digits and separators.
void TypeIntoFocusWindow(const QString& text);
void PressInFocusWindow(int key);
