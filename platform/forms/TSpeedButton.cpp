/*
 * Passes Qt's click to OnClick through the application's HandleEvent, and joins the hint with the
 * shortcut's name.
 */
#include "platform/forms/TSpeedButton.h"

#include "platform/forms/TApplication.h"
#include "platform/forms/TBitmap.h"

TSpeedButton::TSpeedButton(QWidget* parent, const char* name)
    : TControl<QToolButton>(parent, name) {
    setFocusPolicy(Qt::NoFocus);
    setIconSize(QSize(16, 16));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(this, &QToolButton::clicked, this, [this] {
        if (OnClick)
            Application->HandleEvent([this] { OnClick(this); });
    });
}

void TSpeedButton::SetGlyph(const QPixmap& glyph) {
    setIcon(GlyphIcon(glyph));
}

void TSpeedButton::SetCaption(const QString& value) {
    // Qt's setText replaces the shortcut with the text's mnemonic or none, so SetShortCut belongs
    // after a change of caption.
    setText(value);
    setToolButtonStyle(value.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
}

void TSpeedButton::SetShortCut(const QKeySequence& keys) {
    setShortcut(keys);
    // Comes after the key is set, because ShownHint reads it back from the button.
    ApplyHint();
}

QString TSpeedButton::ShownHint() const {
    const QString keys = shortcut().toString(QKeySequence::NativeText);
    if (keys.isEmpty())
        return Hint();
    return Hint().isEmpty() ? keys : Hint() + QStringLiteral(" (") + keys + QLatin1Char(')');
}
