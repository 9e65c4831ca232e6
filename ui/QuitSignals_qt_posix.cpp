// Quitting on a signal on Linux and other POSIX systems: the handler writes a byte into a pipe
// that the event loop watches (the self-pipe), installed with sigaction.
#include "QuitSignals_qt.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <QSocketNotifier>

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
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (read(pipe_[0], bytes, sizeof bytes) > 0) {
        }
        Quit();
    });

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

// A launcher may start the program with standard input, output or error closed. The next file or
// connection opened would then take that number, and a warning meant for standard error would go
// into the display connection: each closed one is held open on /dev/null before anything opens.
// A standard error whose reader has gone must not end the program either: a write there fails with
// EPIPE instead of raising SIGPIPE.
void SettleStandardStreams() {
    for (int stream = 0; stream <= 2; ++stream) {
        if (fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = open("/dev/null", stream == 0 ? O_RDONLY : O_WRONLY);
        // open takes the lowest free number, which is this one; anything else is closed again.
        if (opened >= 0 && opened != stream) close(opened);
    }
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace corvalin
