/*
 * Shows a password with a chosen character by giving the field a proxy style of its own, which
 * answers one style hint and passes the others on.
 */
#include "platform/forms/TEdit.h"

#include <QProxyStyle>

// Qt draws a password with the style's own bullet; this form asks for a chosen character.
class TEdit::MaskStyle : public QProxyStyle {
    Q_OBJECT

public:
    explicit MaskStyle(QChar mask) : mask(mask) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return mask.unicode();
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    QChar mask;
};

TEdit::TEdit(QWidget* parent, const char* name) : TControl<QLineEdit>(parent, name) {}

// setStyle does not take ownership, so the field deletes the style itself, and detaches it first
// so that the widget never points to a deleted one.
TEdit::~TEdit() {
    setStyle(nullptr);
    delete maskStyle;
}

void TEdit::SetPasswordChar(QChar mask) {
    // A repeated call replaces the earlier mask style.
    setStyle(nullptr);
    delete maskStyle;
    maskStyle = new MaskStyle(mask);
    setStyle(maskStyle);
    setEchoMode(QLineEdit::Password);
}

#include "TEdit.moc"
