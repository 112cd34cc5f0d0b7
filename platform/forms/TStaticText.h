#pragma once

#include "platform/forms/TControl.h"

#include <QLabel>

// A sunken, centred text field that takes no focus. A caption too wide for the field is drawn
// narrower, then smaller, until every character shows; the whole caption is also its hint.
class TStaticText : public TControl<QLabel> {
    Q_OBJECT

public:
    TStaticText(QWidget* parent, const char* name);

    QString Caption() const { return text(); }
    void SetCaption(const QString& value);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont InheritedFont() const;
    // The font the caption fits in: the inherited one where it fits, else the nearest
    // narrower, then smaller, one.
    QFont FittingFont() const;
    void FitCaption();

    bool fitting = false;
};
