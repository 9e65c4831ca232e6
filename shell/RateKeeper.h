#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "Calculator.h"
#include "Dispatch.h"
#include "FileOperations.h"

// Keeping "Vat.dat" in step with the rate box: the rate is read when the window opens, saved soon
// after the user changes it (so that a lost display, a killed process or a power cut keeps it), and
// saved once more when the window closes. A file that could not be read is never replaced unless
// the user sets a rate.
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
    // reported, and kept as it is from then on until the user edits the rate.
    void Load();
    // The user edited the rate box (typed, pasted, cut, undone): the rate is theirs now, and is
    // saved when they leave the box, or kSaveAfter after the last such edit.
    void RateEdited();
    // The rate box lost the focus or the window was deactivated; also the timer's event. Saves an
    // edited rate unless the box holds no number (then the exit's save says so) or the file holds
    // it already. A failure is reported once for each reason in a row, not at every edit.
    void SaveChanged();
    // The save when the window closes: throws EConvertError for a box that holds no number, and
    // EInOutError for a save that fails. Does nothing while the file that could not be read is kept.
    void SaveAtExit();

  private:
    FileOperations& files_;
    Calculator& calculator_;
    Report report_;
    OneShotTimer& timer_;
    bool keepUnreadFile_ = false;
    bool edited_ = false;
    // The bytes the file was last written with by this program, so an unchanged rate is not
    // written again.
    std::optional<std::string> written_;
    std::optional<std::string> lastFailure_;
};

}  // namespace corvalin
