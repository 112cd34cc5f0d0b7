/*
 * Turns text and keys into key events for tests. One route sends them to a given widget, the other
 * to whichever window has the focus. DateKeys sends nothing: it builds the text to type from the
 * order of a date field's sections.
 */
#include "tests/support/Keyboard.h"

#include <QDateTimeEdit>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>

void TypeText(QWidget* widget, const QString& text) {
    for (const QChar character : text) {
        // The character travels as the event's text, so no key code has to exist for it.
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(character),
                            Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(character),
                            Qt::NoModifier);
    }
}

void TypeIntoFocusWindow(const QString& text) {
    // With no focus window the character is skipped without an error.
    for (const QChar character : text)
        if (QWindow* window = QGuiApplication::focusWindow())
            QTest::keyClick(window, character.toLatin1());
}

void PressInFocusWindow(int key, Qt::KeyboardModifiers modifiers) {
    // The focus is looked up again for the release, since the press may have moved it.
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        if (QWindow* window = QGuiApplication::focusWindow())
            qt_handleKeyEvent(window, type, key, modifiers);
}

QString DateKeys(const QDateTimeEdit& field, const QString& day, const QString& month,
                 const QString& year, const QString& separator) {
    QStringList parts;
    for (int part = 0; part < field.sectionCount(); ++part) {
        switch (field.sectionAt(part)) {
        case QDateTimeEdit::DaySection:
            parts << day;
            break;
        case QDateTimeEdit::MonthSection:
            parts << month;
            break;
        default:
            parts << year;
        }
    }
    return parts.join(separator);
}
