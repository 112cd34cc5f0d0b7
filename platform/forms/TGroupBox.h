#pragma once

#include "platform/forms/TControl.h"

#include <QGroupBox>

// A captioned frame; its controls are placed relative to its top-left corner.
class TGroupBox : public TControl<QGroupBox> {
    Q_OBJECT

public:
    TGroupBox(QWidget* parent, const char* name) : TControl<QGroupBox>(parent, name) {}

    QString Caption() const { return title(); }
    void SetCaption(const QString& value) { setTitle(value); }
};
