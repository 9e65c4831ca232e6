#include "QuitSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iostream>
#include <optional>
#include <string>

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include "ErrorReport.h"
#include "Errors.h"

namespace corvalin {
namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe's write end, for the handler: a plain int is all a signal handler may touch.
volatile std::sig_atomic_t signalPipe = -1;

extern "C" void OnQuitSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    // Non-blocking: with the pipe full, a quit is on its way already.
    [[maybe_unused]] const ssize_t written = write(signalPipe, &byte, 1);
    errno = savedErrno;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void()> quit) : quit_(std::move(quit)) {
    // Without a pipe the signals keep their default action and end the program at once.
    if (pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) != 0) return;
    signalPipe = pipe_[1];
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::Arrived);

    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on, so no call of Qt or of the program sees EINTR for this.
    action.sa_flags = SA_RESTART;
    for (const int number : kQuitSignals) {
        struct sigaction before {};
        sigaction(number, &action, &before);
        // A signal ignored from the start stays ignored, as nohup wants it for SIGHUP.
        if (before.sa_handler == SIG_IGN) sigaction(number, &before, nullptr);
    }
}

QuitSignals::~QuitSignals() {
    if (notifier_ == nullptr) return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int number : kQuitSignals) {
        struct sigaction current {};
        sigaction(number, nullptr, &current);
        if (current.sa_handler == OnQuitSignal) sigaction(number, &action, nullptr);
    }
    signalPipe = -1;
    close(pipe_[0]);
    close(pipe_[1]);
}

void QuitSignals::Arrived() {
    char bytes[16];
    while (read(pipe_[0], bytes, sizeof bytes) > 0) {
    }
    quit_();
}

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

void ReportOnStandardError(const std::exception& failure) {
    std::cerr << WithFullStop(failure.what()) << std::endl;
}

}  // namespace corvalin
