#include "RateKeeper.h"

#include <utility>

#include "Errors.h"
#include "RateFile.h"
#include "RateText.h"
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
    if (std::optional<EInOutError> failure = LoadRate(calculator_, files_)) {
        keepUnreadFile_ = true;
        report_(*failure);
        return;
    }
    // What the next start would read, whether the file held this rate or none (the rate it
    // starts with).
    written_ = FormatRate(calculator_.VatRate());
}

void RateKeeper::RateEdited() {
    keepUnreadFile_ = false;
    edited_ = true;
    timer_.Start(kSaveAfter);
}

void RateKeeper::SaveChanged() {
    if (!std::exchange(edited_, false)) return;
    timer_.Stop();
    std::string bytes;
    try {
        bytes = FormatRate(
            TextToNumber(calculator_.Text(Box::VatRate), calculator_.DecimalSeparator()));
    } catch (const Exception&) {
        // Half typed ("", "-") or out of range: the box reported that when it was typed, and the
        // exit's save says it again if it is left so.
        return;
    }
    if (bytes == written_) return;
    try {
        SaveRate(calculator_, files_);
    } catch (const std::exception& failure) {
        // The same reason again, as at every pause in typing into a read-only folder, is not news.
        if (lastFailure_ == failure.what()) return;
        lastFailure_ = failure.what();
        report_(failure);
        return;
    }
    written_ = std::move(bytes);
    lastFailure_.reset();
}

void RateKeeper::SaveAtExit() {
    timer_.Stop();
    edited_ = false;
    if (keepUnreadFile_) return;
    SaveRate(calculator_, files_);
    written_ = FormatRate(calculator_.VatRate());
}

}  // namespace corvalin
