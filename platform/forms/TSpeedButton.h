#pragma once

#include "platform/forms/TControl.h"
#include "platform/forms/TNotifyEvent.h"

#include <QKeySequence>
#include <QToolButton>

// A button with a picture that never takes the focus: the keyboard reaches it through its
// shortcut, which its hint names.
class TSpeedButton : public TControl<QToolButton> {
    Q_OBJECT

public:
    TSpeedButton(QWidget* parent, const char* name);

    // The picture; a greyed copy is shown while the button is disabled.
    void SetGlyph(const QPixmap& glyph);
    QString Caption() const { return text(); }
    void SetCaption(const QString& value);

    // The key that presses the button while its window is active.
    void SetShortCut(const QKeySequence& keys);

    TNotifyEvent OnClick;

protected:
    QString ShownHint() const override;
};
