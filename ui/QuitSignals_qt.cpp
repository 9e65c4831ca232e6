// What quitting asks of the program beyond the signals (QuitSignals_qt_posix.cpp): saving the rate
// when the desktop's session manager asks for it.
#include "QuitSignals_qt.h"

#include <optional>
#include <string>

#include <QGuiApplication>
#include <QSessionManager>

#include "ErrorReport_qt.h"
#include "Errors.h"

namespace corvalin {

void SaveWhenTheSessionAsks(std::function<void(const Report&)> save) {
    QObject::connect(
        qGuiApp, &QGuiApplication::commitDataRequest, qGuiApp,
        [save = std::move(save)](QSessionManager& manager) {
            std::optional<std::string> failure;
            save([&](const std::exception& failed) { failure = failed.what(); });
            if (!failure) return;
            // Asking whether a box may be shown waits for the session manager's answer, so it is
            // asked only when there is something to show.
            if (manager.allowsInteraction()) {
                ErrorReport(Exception(*failure));
                manager.release();
            } else {
                ReportOnStandardError(Exception(*failure));
            }
        },
        Qt::DirectConnection);
}

}  // namespace corvalin
