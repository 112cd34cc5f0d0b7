/*
 * Splits each line at its first equals sign, so a value may contain further ones.
 */
#include "platform/core/TStrings.h"

QString TStrings::Values(const QString& name) const {
    for (const QString& line : lines) {
        const auto eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}
