#pragma once

#include "platform/forms/TFont.h"

#include <QString>
#include <QWidget>

// What every control offers on top of its Qt widget: a designed name and place, a hint shown
// only when hints are on, and its own font colour.
template <class Widget> class TControl : public Widget {
public:
    TControl(QWidget* parent, const char* name) : Widget(parent), textFont(this) {
        this->setObjectName(QString::fromLatin1(name));
    }

    int Left() const { return this->x(); }
    int Top() const { return this->y(); }
    int Width() const { return this->width(); }
    int Height() const { return this->height(); }
    void SetBounds(int left, int top, int width, int height) {
        this->setGeometry(left, top, width, height);
    }

    QString Hint() const { return hint; }
    void SetHint(const QString& value) {
        hint = value;
        ApplyHint();
    }
    bool ShowHint() const { return showHint; }
    void SetShowHint(bool value) {
        showHint = value;
        ApplyHint();
    }

    TFont* Font() { return &textFont; }
    const TFont* Font() const { return &textFont; }

protected:
    // What the hint shows: the hint itself, unless a control adds to it.
    virtual QString ShownHint() const { return hint; }
    void ApplyHint() { this->setToolTip(showHint ? ShownHint() : QString()); }

private:
    TFont textFont;
    QString hint;
    bool showHint = false;
};
