#include "platform/forms/TStaticText.h"

TStaticText::TStaticText(QWidget* parent, const char* name) : TControl<QLabel>(parent, name) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setFocusPolicy(Qt::NoFocus);
}
