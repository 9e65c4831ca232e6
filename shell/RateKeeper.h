#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "Calculator.h"
#include "Dispatch.h"
#include "FileOperations.h"

// Keeping "Vat.dat" in step with the rate box: the rate is read when the window opens, saved soon
// after the user changes it (so that a lost display, a killed process or a power cut keeps it), and
// when the window closes if that save has not been made. Only a rate the user set is ever written:
// a file that could not be read, or that held no number, stays as it is until the user sets one.
namespace corvalin {

// A timer that runs its owner's event once, on the event loop, when the time has passed; each
// front end gives one of its toolkit.
struct OneShotTimer {
    virtual ~OneShotTimer() = default;
    // Starts it again when it runs already.
    virtual void Start(std::chrono::milliseconds after) = 0;
    virtual void Stop() = 0;
};

class RateKeeper {
  public:
    // How long the rate box stays unchanged before a changed rate is saved, if the box keeps the
    // focus and the window stays active: long enough for a pause between keys, short enough that
    // a rate is on the disk before anyone could think it is.
    static constexpr std::chrono::milliseconds kSaveAfter{1000};

    // A save while the user works reports its failure to `report`; `timer` runs SaveChanged().
    RateKeeper(Calculator& calculator, Report report, OneShotTimer& timer);
    // The same, through the given file operations (a test watches or fails them there).
    RateKeeper(Calculator& calculator, Report report, OneShotTimer& timer, FileOperations& files);

    RateKeeper(const RateKeeper&) = delete;
    RateKeeper& operator=(const RateKeeper&) = delete;

    // Reads the file into the calculator's rate. A file that is there but could not be read is
    // reported.
    void Load();
    // The user edited the rate box (typed, pasted, cut, undone): the rate is theirs now, and is
    // saved when they leave the box, or kSaveAfter after the last such edit.
    void RateEdited();
    // The rate box lost the focus or the window was deactivated; also the timer's event. Saves a
    // rate edited since it was last saved, unless the box holds no number (then the exit's save
    // says so) or the file holds that rate already: the file as it is now, which another window in
    // the same folder may have written since. A failure is reported once for each reason in a row,
    // not at every edit; the rate stays unsaved, to be saved at the next chance.
    void SaveChanged();
    // The save when the window closes, of a rate edited and not saved yet (else nothing is
    // written: the file holds the user's last rate, or one they never touched): throws
    // EConvertError for a box that holds no number, and EInOutError for a save that fails.
    void SaveAtExit();

  private:
    FileOperations& files_;
    Calculator& calculator_;
    Report report_;
    OneShotTimer& timer_;
    // Whether the file holds the rate the box holds as far as it may: the file as it is now.
    bool FileHolds(double rate) const;

    // The user edited the rate since it was last found in the file.
    bool unsaved_ = false;
    std::optional<std::string> lastFailure_;
};

}  // namespace corvalin
