#pragma once

#include "platform/forms/TControl.h"
#include "platform/forms/TForm.h"
#include "platform/forms/TNotifyEvent.h"

#include <QPushButton>

// A push button with a picture. A button with a modal result closes its form with it.
// No button is ever the default one: Enter presses the button that has the focus, as Space
// does, and no other.
class TBitBtn : public TControl<QPushButton> {
    Q_OBJECT

public:
    TBitBtn(QWidget* parent, const char* name);

    QString Caption() const { return text(); }
    void SetCaption(const QString& value) { setText(value); }
    void SetGlyph(const QPixmap& glyph);

    TModalResult ModalResult = mrNone;
    TNotifyEvent OnClick;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Click();
};
