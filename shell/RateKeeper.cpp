#include "RateKeeper.h"

#include <utility>

#include "Errors.h"
#include "RateFile.h"
#include "TextToNumber.h"

namespace corvalin {
namespace {

// The platform's file operations hold no state of their own: one serves every keeper.
FileOperations& PlatformFiles() {
    static FileOperations files;
    return files;
}

}  // namespace

RateKeeper::RateKeeper(Calculator& calculator, Report report, OneShotTimer& timer)
    : RateKeeper(calculator, std::move(report), timer, PlatformFiles()) {}

RateKeeper::RateKeeper(Calculator& calculator, Report report, OneShotTimer& timer,
                       FileOperations& files)
    : files_(files), calculator_(calculator), report_(std::move(report)), timer_(timer) {}

void RateKeeper::Load() {
    if (std::optional<EInOutError> failure = LoadRate(calculator_, files_)) report_(*failure);
}

void RateKeeper::RateEdited() {
    unsaved_ = true;
    timer_.Start(kSaveAfter);
}

bool RateKeeper::FileHolds(double rate) const {
    try {
        return ReadStoredRate(files_) == rate;
    } catch (const EInOutError&) {
        // A file that can't be read holds no rate that the user could lose: theirs replaces it.
        return false;
    }
}

void RateKeeper::SaveChanged() {
    if (!unsaved_) return;
    timer_.Stop();
    double rate = 0;
    try {
        rate = TextToNumber(calculator_.Text(Box::VatRate), calculator_.DecimalSeparator());
    } catch (const Exception&) {
        // Half typed ("", "-") or out of range: the box reported that when it was typed, and the
        // exit's save says it again if it is left so.
        return;
    }
    // What this window wrote last is no guide: another one in the same folder may have written
    // its own rate since, over which this one must go again.
    if (!FileHolds(rate)) {
        try {
            SaveRate(calculator_, files_);
        } catch (const std::exception& failure) {
            // The same reason again, as at every pause in typing into a read-only folder, is not
            // news.
            if (lastFailure_ == failure.what()) return;
            lastFailure_ = failure.what();
            report_(failure);
            return;
        }
    }
    unsaved_ = false;
    lastFailure_.reset();
}

void RateKeeper::SaveAtExit() {
    timer_.Stop();
    if (!unsaved_) return;
    // The box's own failure comes first, before the file is looked at. A failure leaves the rate
    // unsaved: a save that the session manager asked for and that failed is tried again, and
    // reported again, when the window is destroyed.
    const double rate =
        TextToNumber(calculator_.Text(Box::VatRate), calculator_.DecimalSeparator());
    if (!FileHolds(rate)) SaveRate(calculator_, files_);
    unsaved_ = false;
}

}  // namespace corvalin
