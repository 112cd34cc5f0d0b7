#pragma once

#include <QString>
#include <Qt>

class QDateTimeEdit;
class QWidget;

// Types `text` into `widget` one key at a time, as a keyboard does; unlike QTest::keyClicks it
// takes any Unicode character, Cyrillic included.
void TypeText(QWidget* widget, const QString& text);

// As the window system hands keys over: each to the window that has the keyboard focus at that
// moment, which gives it to its focused control. Latin characters, digits and separators.
void TypeIntoFocusWindow(const QString& text);
void PressInFocusWindow(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// What a person types for a date in `field`: the day's, the month's and the year's digits in
// the order the field's format shows them, each but the last followed by `separator`.
QString DateKeys(const QDateTimeEdit& field, const QString& day, const QString& month,
                 const QString& year, const QString& separator);
