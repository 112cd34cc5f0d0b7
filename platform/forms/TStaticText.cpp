#include "platform/forms/TStaticText.h"

#include <QApplication>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>

namespace {

// Pixels kept free between the text and the border on each side.
constexpr int Air = 2;
// Narrowed no further than to three quarters of its width: the letters stay readable.
constexpr int NarrowestStretch = 75;
constexpr int SmallestPixelSize = 6;

} // namespace

TStaticText::TStaticText(QWidget* parent, const char* name) : TControl<QLabel>(parent, name) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setFocusPolicy(Qt::NoFocus);
    SetShowHint(true);
}

void TStaticText::SetCaption(const QString& value) {
    setText(value);
    SetHint(value);
    FitCaption();
}

void TStaticText::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    FitCaption();
}

// A font that reaches the field from its form or group box is fitted again; the fitting's own
// change of font is not.
void TStaticText::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange && !fitting)
        FitCaption();
}

QFont TStaticText::InheritedFont() const {
    return parentWidget() ? parentWidget()->font() : QApplication::font(this);
}

QFont TStaticText::FittingFont() const {
    QFont font = InheritedFont();
    const int room = contentsRect().width() - 2 * Air;
    const auto fits = [&](const QFont& candidate) {
        return QFontMetrics(candidate, this).horizontalAdvance(text()) <= room;
    };
    if (fits(font))
        return font;
    for (int stretch = QFont::Unstretched - 1; stretch >= NarrowestStretch; --stretch) {
        font.setStretch(stretch);
        if (fits(font))
            return font;
    }
    for (int size = QFontInfo(font).pixelSize() - 1; size >= SmallestPixelSize; --size) {
        font.setPixelSize(size);
        if (fits(font))
            return font;
    }
    return font;
}

void TStaticText::FitCaption() {
    const QFont fitted = FittingFont();
    fitting = true;
    // A caption that fits keeps the inherited font, which then follows its parent's again.
    setFont(fitted == InheritedFont() ? QFont() : fitted);
    fitting = false;
}
