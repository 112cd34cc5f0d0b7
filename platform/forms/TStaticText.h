#pragma once

#include "platform/forms/TControl.h"

#include <QLabel>

// A sunken, centred text field that takes no focus.
class TStaticText : public TControl<QLabel> {
    Q_OBJECT

public:
    TStaticText(QWidget* parent, const char* name);

    QString Caption() const { return text(); }
    void SetCaption(const QString& value) { setText(value); }
};
