#pragma once

#include <exception>
#include <functional>

#include <QObject>

#include "Dispatch.h"

class QSocketNotifier;

namespace corvalin {

// The signals with which a desktop, a terminal or a user asks a program to end: SIGTERM, SIGINT and
// SIGHUP. While an object of this class lives, each of them runs `quit` from the event loop instead
// of ending the process where it stands, so the program ends by its own way out and saves the rate.
// The handler only writes a byte into a pipe that the event loop watches; all the work happens
// there. One object at a time.
class QuitSignals : public QObject {
  public:
    explicit QuitSignals(std::function<void()> quit);
    ~QuitSignals() override;

    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

  private:
    void Arrived();

    std::function<void()> quit_;
    int pipe_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
};

// Runs `save` whenever the desktop's session manager asks the program to save its state before the
// session ends. A failure is shown in the error report when the session manager lets the program
// ask the user something now, and otherwise goes to standard error.
void SaveWhenTheSessionAsks(std::function<void(const Report&)> save);

// A failure as one line on standard error, worded as the error report words it: for the ways out
// on which nobody may be there to close a box.
void ReportOnStandardError(const std::exception& failure);

}  // namespace corvalin
