#include "DisplayCheck_qt.h"

#include <cstdio>
#include <cstdlib>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "Catalogue.h"
#include "Wording.h"

namespace corvalin {

std::string NeedsDisplay(const std::string& causes) {
    return Filled(Translated("Corvalin needs a graphical display: %1."),
                  {std::string_view(causes)});
}

namespace {

struct HeldMessage {
    QtMsgType type;
    QString category;
    QString text;
    QString formatted;
};

QList<HeldMessage>& HeldMessages() {
    static QList<HeldMessage> held;
    return held;
}

// A text of the catalogue's in the language in use, `parts` filled in.
QString Words(std::string_view text, const QString& part = {}) {
    const std::string filling = part.toStdString();
    return QString::fromStdString(Filled(text, {std::string_view(filling)}));
}

// The text between the first pair of quotes in `text`, or nothing.
QString Quoted(const QString& text) {
    const qsizetype open = text.indexOf(QLatin1Char('"'));
    const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('"'), open + 1);
    return close < 0 ? QString() : text.mid(open + 1, close - open - 1);
}

// Why each platform Qt tried could not start, in the order it tried them, from the messages Qt
// gave on the way (they are not translated). A platform whose plugin is missing reads otherwise
// than a display that is named but does not answer, or one that is not named at all.
QStringList Causes(const QList<HeldMessage>& messages) {
    QStringList causes;
    const QLatin1String notFound("Could not find the Qt platform plugin");
    const QLatin1String noX("could not connect to display");
    const QLatin1String noWayland("Failed to create wl_display");
    for (const HeldMessage& message : messages) {
        const QString& text = message.text;
        if (text.startsWith(notFound)) {
            causes << Words(Translated("the Qt platform plugin \"%1\" is not installed"),
                            Quoted(text));
        } else if (text.startsWith(noX)) {
            const QString display = text.mid(noX.size()).trimmed();
            causes << (display.isEmpty()
                           ? Words(Translated("no X display is named (DISPLAY is not set)"))
                           : Words(Translated("the X display \"%1\" cannot be opened"), display));
        } else if (text.startsWith(noWayland)) {
            // "Failed to create wl_display (No such file or directory)": the system's reason.
            const qsizetype open = text.indexOf(QLatin1Char('('));
            const QString reason =
                open < 0 ? QString()
                         : text.mid(open + 1).chopped(text.endsWith(QLatin1Char(')')) ? 1 : 0);
            const QByteArray display = qgetenv("WAYLAND_DISPLAY");
            QString cause = display.isEmpty()
                                ? Words(Translated("no Wayland display can be reached"))
                                : Words(Translated("the Wayland display \"%1\" cannot be opened"),
                                        QString::fromLocal8Bit(display));
            if (!reason.isEmpty()) cause += QStringLiteral(" (%1)").arg(reason);
            causes << cause;
        }
    }
    return causes;
}

void HoldOrFail(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        QString causes = Causes(HeldMessages()).join(QLatin1String("; "));
        if (causes.isEmpty()) causes = Words(Translated("none could be opened"));
        causes.replace(QLatin1Char('\n'), QLatin1Char(' '));
        std::fprintf(stderr, "%s\n", NeedsDisplay(causes.toStdString()).c_str());
        std::_Exit(1);
    }
    HeldMessages().append({type, QString::fromLatin1(context.category ? context.category : ""),
                           message, qFormatLogMessage(type, context, message)});
}

}  // namespace

PlatformStartGuard::PlatformStartGuard() {
    qInstallMessageHandler(HoldOrFail);
}

PlatformStartGuard::~PlatformStartGuard() {
    qInstallMessageHandler(nullptr);
    for (const HeldMessage& message : std::as_const(HeldMessages())) {
        std::fprintf(stderr, "%s\n", qPrintable(message.formatted));
    }
    HeldMessages().clear();
}

}  // namespace corvalin
