/*
 * Filters one Qt warning by its text and hands other messages to the handler installed before.
 */
#include "app/QtLocaleNotice.h"

#include <QString>
#include <QtGlobal>

namespace {

QtMessageHandler qtsHandler = nullptr;

bool SwitchedLocaleNotice(QtMsgType type, const QString& message) {
    return type == QtWarningMsg && message.startsWith(QLatin1String("Detected locale \"")) &&
           message.contains(QLatin1String("has switched to"));
}

void PassOn(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!SwitchedLocaleNotice(type, message))
        qtsHandler(type, context, message);
}

} // namespace

void QuietQtLocaleNotice() {
    // Call once: a second call would store PassOn as its own successor, recursing endlessly.
    qtsHandler = qInstallMessageHandler(PassOn);
}
