/*
 * Collects Qt's messages in a function-local list while a guard lives, then restores Qt's default
 * handler and prints them to standard error in order.
 */
#include "DisplayCheck.h"

#include <cstdio>
#include <cstdlib>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace corvalin {

namespace {

QStringList& HeldMessages() {
    static QStringList held;
    return held;
}

void HoldOrFail(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        const QByteArray display = qgetenv("DISPLAY");
        if (display.isEmpty()) {
            std::fprintf(stderr, "%snone could be opened.\n", kNeedsDisplay);
        } else {
            std::fprintf(stderr, "%sthe display \"%s\" cannot be opened.\n", kNeedsDisplay,
                         display.constData());
        }
        // Returning from a fatal message would let Qt abort; _Exit ends the process at once,
        // without running static destructors or atexit handlers.
        std::_Exit(1);
    }
    HeldMessages().append(qFormatLogMessage(type, context, message));
}

}  // namespace

PlatformStartGuard::PlatformStartGuard() {
    qInstallMessageHandler(HoldOrFail);
}

PlatformStartGuard::~PlatformStartGuard() {
    // Comes before the loop, so a message raised while printing cannot append to the list being
    // iterated.
    qInstallMessageHandler(nullptr);
    for (const QString& message : std::as_const(HeldMessages())) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }
    HeldMessages().clear();
}

}  // namespace corvalin
