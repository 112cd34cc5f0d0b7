/*
 * Replaces control characters and line or paragraph separators with escapes, one character at a
 * time. VisibleLines splits the text at its line breaks first, so that those survive, and passes
 * each line through VisibleText.
 */
#include "platform/core/VisibleText.h"

#include <QStringList>

namespace {
// A tab is a control character and so is escaped too, while an ordinary space belongs to another
// separator category and passes unchanged.
bool IsInvisible(QChar character) {
    const QChar::Category category = character.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

QString Escape(QChar character) {
    switch (character.unicode()) {
    case u'\r':
        return QStringLiteral("\\r");
    case u'\n':
        return QStringLiteral("\\n");
    case u'\t':
        return QStringLiteral("\\t");
    default:
        break;
    }
    const ushort code = character.unicode();
    return code <= 0xFF ? QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0')).toUpper()
                        : QStringLiteral("\\u%1").arg(code, 4, 16, QLatin1Char('0')).toUpper();
}
} // namespace

QString VisibleText(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar character : text)
        shown += IsInvisible(character) ? Escape(character) : QString(character);
    return shown;
}

QString VisibleLines(const QString& text) {
    // CR LF becomes LF before the split; a CR on its own stays inside its line and is shown as an
    // escape.
    QStringList lines = QString(text)
                            .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                            .split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = VisibleText(line);
    return lines.join(QLatin1Char('\n'));
}
