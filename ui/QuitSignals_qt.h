#pragma once

#include <functional>

#include <QObject>

#include "Dispatch.h"

class QSocketNotifier;

namespace corvalin {

// The signals with which a desktop, a terminal or a user asks a program to end: SIGTERM, SIGINT and
// SIGHUP. While an object of this class lives, each of them runs `quit` from the event loop instead
// of ending the process where it stands, so the program ends by its own way out and saves the
// rate. The handler only tells the event loop; all the work happens there. One object at a time.
// The signals are POSIX's: QuitSignals_qt_posix.cpp (a self-pipe, installed with sigaction). The
// Windows program is the Win32 one (win32/), which ends a session by its own messages.
class QuitSignals : public QObject {
  public:
    explicit QuitSignals(std::function<void()> quit);
    ~QuitSignals() override;

    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // What a signal does, run from the event loop.
    void Quit() { quit_(); }

  private:
    std::function<void()> quit_;
    // POSIX: the self-pipe's ends and the notifier that watches it.
    int pipe_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
};

// Makes the standard streams safe before anything opens: a closed one is held open on /dev/null,
// and a standard error whose reader has gone fails a write instead of ending the program. Nothing
// to do where a windowed program has no such streams.
void SettleStandardStreams();

// Runs `save` whenever the desktop's session manager asks the program to save its state before the
// session ends. A failure is shown in the error report when the session manager lets the program
// ask the user something now, and otherwise goes to standard error.
void SaveWhenTheSessionAsks(std::function<void(const Report&)> save);

}  // namespace corvalin
