/*
 * Keeps the whole caption apart from the text drawn, and works out the drawn text again whenever
 * the caption, the sizing or the wrapping changes.
 */
#include "platform/forms/TLabel.h"

#include <QRegularExpression>

TLabel::TLabel(QWidget* parent, const char* name) : TControl<QLabel>(parent, name) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TLabel::SetCaption(const QString& value) {
    caption = value;
    Render();
}

void TLabel::SetAutoSize(bool value) {
    autoSize = value;
    Render();
}

void TLabel::SetWordWrap(bool value) {
    setWordWrap(value);
    Render();
}

void TLabel::Render() {
    static const QRegularExpression lineBreak(QStringLiteral("[\r\n]"));
    // Either character ends a line, so "a\r\nb" without wrapping shows "a".
    setText(wordWrap() ? caption : caption.section(lineBreak, 0, 0));
    if (autoSize)
        adjustSize();
}
