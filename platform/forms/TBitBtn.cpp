/*
 * Turns a click, by mouse or Enter, into the OnClick handler first and then, when a modal result
 * is set, the closing of the dialog around the button.
 */
#include "platform/forms/TBitBtn.h"

#include "platform/forms/TApplication.h"
#include "platform/forms/TBitmap.h"

#include <QKeyEvent>

TBitBtn::TBitBtn(QWidget* parent, const char* name) : TControl<QPushButton>(parent, name) {
    setAutoDefault(false);
    setDefault(false);
    setIconSize(QSize(16, 16));
    connect(this, &QPushButton::clicked, this, [this] { Click(); });
}

void TBitBtn::SetGlyph(const QPixmap& glyph) {
    setIcon(GlyphIcon(glyph));
}

void TBitBtn::Click() {
    if (OnClick)
        Application->HandleEvent([this] { OnClick(this); });
    // Read after the handler has run, so a result that OnClick sets or clears still decides
    // whether the form closes.
    if (ModalResult == mrNone)
        return;
    if (auto* form = qobject_cast<QDialog*>(window()))
        form->done(ModalResult);
}

// A key held down presses the button once, not again with each repeat.
void TBitBtn::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier; left in, it would count as a modified key and go
    // to Qt's own handling.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (!enter || modifiers != Qt::NoModifier) {
        TControl<QPushButton>::keyPressEvent(event);
        return;
    }
    event->accept();
    if (!event->isAutoRepeat())
        click();
}
