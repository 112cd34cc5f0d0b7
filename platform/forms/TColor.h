#pragma once

#include <QColor>
#include <QPalette>

// A text colour: either a fixed RGB value or the system's window-text colour, which follows
// the palette of the widget it is applied to.
class TColor {
public:
    static constexpr TColor Rgb(int red, int green, int blue) {
        return TColor(false, qRgb(red, green, blue));
    }
    static constexpr TColor SystemWindowText() { return TColor(true, 0); }

    bool IsSystem() const { return system; }
    QColor Resolve(const QPalette& palette) const {
        return system ? palette.color(QPalette::WindowText) : QColor(rgb);
    }

    friend constexpr bool operator==(TColor a, TColor b) = default;

private:
    constexpr TColor(bool isSystem, QRgb value) : system(isSystem), rgb(value) {}

    bool system;
    QRgb rgb;
};

inline constexpr TColor clWindowText = TColor::SystemWindowText();
inline constexpr TColor clRed = TColor::Rgb(255, 0, 0);
inline constexpr TColor clGreen = TColor::Rgb(0, 128, 0);
