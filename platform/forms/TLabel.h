#pragma once

#include "platform/forms/TControl.h"

#include <QLabel>

// A text label. Without word wrap it shows its caption's first line only, cut at its width;
// the caption itself keeps every line. Text is always plain: a message is never markup.
class TLabel : public TControl<QLabel> {
    Q_OBJECT

public:
    TLabel(QWidget* parent, const char* name);

    QString Caption() const { return caption; }
    void SetCaption(const QString& value);

    // With auto-size the label takes the size of its caption; without, it keeps its bounds.
    void SetAutoSize(bool value);
    void SetWordWrap(bool value);

private:
    void Render();

    QString caption;
    bool autoSize = true;
};
