#include "platform/forms/TBitBtn.h"

#include "platform/forms/TApplication.h"
#include "platform/forms/TBitmap.h"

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
    if (ModalResult == mrNone)
        return;
    if (auto* form = qobject_cast<QDialog*>(window()))
        form->done(ModalResult);
}
