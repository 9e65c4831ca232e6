// Quitting on Windows: a console's Ctrl+C, Ctrl+Break and close take the place of the POSIX
// signals. Windows calls the handler on a thread of its own; the quit is queued to the event loop.
#include "QuitSignals.h"

#include <windows.h>

#include <atomic>

#include <QCoreApplication>
#include <QMetaObject>

namespace corvalin {
namespace {

// Read by the handler's thread.
std::atomic<QuitSignals*> current{nullptr};

BOOL WINAPI OnConsoleControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    QuitSignals* const quitSignals = current;
    if (quitSignals == nullptr) return FALSE;
    QMetaObject::invokeMethod(
        quitSignals, [quitSignals] { quitSignals->Quit(); }, Qt::QueuedConnection);
    return TRUE;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void()> quit) : quit_(std::move(quit)) {
    current = this;
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

QuitSignals::~QuitSignals() {
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    current = nullptr;
}

// A program with windows has no standard streams to settle, and Windows has no SIGPIPE.
void SettleStandardStreams() {}

}  // namespace corvalin
