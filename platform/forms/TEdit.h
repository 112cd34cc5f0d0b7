#pragma once

#include "platform/forms/TControl.h"

#include <QLineEdit>

// A one-line text field; with a password character every character shows as that one.
class TEdit : public TControl<QLineEdit> {
    Q_OBJECT

public:
    TEdit(QWidget* parent, const char* name);
    ~TEdit() override;
    TEdit(const TEdit&) = delete;
    TEdit& operator=(const TEdit&) = delete;

    QString Text() const { return text(); }
    void SetText(const QString& value) { setText(value); }
    void SetPasswordChar(QChar mask);

private:
    class MaskStyle;
    MaskStyle* maskStyle = nullptr;
};
