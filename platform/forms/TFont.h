#pragma once

#include "platform/forms/TColor.h"

class QWidget;

// The font colour of one control; the typeface itself is the form's.
class TFont {
public:
    explicit TFont(QWidget* owner) : owner(owner) {}

    TColor Color() const { return color; }
    void SetColor(TColor value);

private:
    QWidget* owner;
    TColor color = clWindowText;
};
