/*
 * Formats milliseconds as minutes and seconds, elapsed time rounded down and remaining time up:
 * 61500 gives 1:01 gone but 1:02 left.
 */
#include "platform/core/DurationText.h"

namespace {
QString MinutesAndSeconds(qint64 seconds) {
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
} // namespace

QString ElapsedText(qint64 milliseconds) {
    return QStringLiteral("Прошло ") + MinutesAndSeconds(milliseconds / 1000);
}

QString RemainingText(qint64 milliseconds) {
    return QStringLiteral(", осталось ~") + MinutesAndSeconds((milliseconds + 999) / 1000);
}
