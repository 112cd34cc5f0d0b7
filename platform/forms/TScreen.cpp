/*
 * Reads the primary display's size anew at each call, and ties the wait cursor to an object's
 * lifetime.
 */
#include "platform/forms/TScreen.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>

namespace {
TScreen primaryScreen;
}

TScreen* Screen = &primaryScreen;

int TScreen::Width() const {
    return QGuiApplication::primaryScreen()->geometry().width();
}

int TScreen::Height() const {
    return QGuiApplication::primaryScreen()->geometry().height();
}

TBusyCursor::TBusyCursor() {
    // Qt stacks override cursors, so nested objects each undo their own.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

TBusyCursor::~TBusyCursor() {
    QApplication::restoreOverrideCursor();
}
