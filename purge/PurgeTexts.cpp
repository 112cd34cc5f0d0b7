/*
 * Puts together the purge's messages from the values passed in and keeps no state. Dates go
 * through DateText, which also writes them into the SQL, so the question shows the range in the
 * form the statements use.
 */
#include "purge/PurgeTexts.h"

#include "platform/core/VisibleText.h"
#include "purge/PurgeStatements.h"
#include "purge/RunCancellation.h"

namespace {
// Longer than any path a clerk would type or pick, and short enough for a message box.
constexpr qsizetype LongestShown = 300;
} // namespace

QString CountsText(int items, int transfers) {
    return QStringLiteral("РПО/Переводы=%1/%2").arg(items).arg(transfers);
}

QString ConfirmationText(int items, int transfers, const QDate& first, const QDate& last) {
    return QStringLiteral("Уверены что хотите удалить ") + QString::number(items) +
           QStringLiteral(" записей РПО и \n") + QString::number(transfers) +
           QStringLiteral(" записей переводов за период c ") + DateText(first) +
           QStringLiteral(" по ") + DateText(last) + QStringLiteral("?");
}

QString CommitRefusalText() {
    // The bound is taken from RunCancellation, so the message follows a change to it; a part of a
    // second is cut off.
    return QStringLiteral("Удаление сохраняется, отменить его уже нельзя. Если сервер не ответит "
                          "за %1 секунд, связь с ним будет прервана.")
        .arg(
            std::chrono::duration_cast<std::chrono::seconds>(RunCancellation::CommitBound).count());
}

QString CancelledText() {
    return QStringLiteral("Удаление отменено, ничего не удалено.");
}

QString ConnectionText(const QString& connection) {
    // The limit counts characters before escaping. A string of 1000 shows its first 200 and last
    // 100 around the ellipsis, then its full length; each part is escaped after the cut, so no
    // escape is split.
    if (connection.size() <= LongestShown)
        return VisibleText(connection);
    return VisibleText(connection.left(LongestShown * 2 / 3)) + QChar(0x2026) +
           VisibleText(connection.right(LongestShown / 3)) +
           QStringLiteral(" (%1 символов)").arg(connection.size());
}
