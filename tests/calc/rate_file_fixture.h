#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifdef _WIN32
// Without its min and max macros, which would stand in for std::numeric_limits' functions.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include "Calculator.h"
#include "Errors.h"
#include "FileOperations.h"
#include "RateFile.h"
#include "temporary_directory.h"

// Loading and saving "Vat.dat" in a temporary working directory, with real files, through the real
// file operations or through FakeFileOperations.
namespace corvalin::testing_support {

// A rate no file in these tests holds, to show that a failed load leaves the rate alone.
inline constexpr double kUntouched = 42.25;

inline std::string SaveFailure(std::string_view reason) {
    return "The VAT rate could not be saved to Vat.dat: " + std::string(reason) + ".";
}

// Makes every file in the working directory but the rate file look a little over a minute old, as
// the new files of a save killed that long ago would be.
inline void AgeNewFiles() {
    for (const std::string& name : Entries(".")) {
        if (name != kRateFileName) {
            std::filesystem::last_write_time(
                name, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(61));
        }
    }
}

#ifdef _WIN32
// Wine runs the Windows program on Unix, where its files have permission bits.
inline bool UnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
#endif

class RateFileTest : public testing::Test {
  protected:
    // Types into the rate box as the user would: filtered, then taken as the rate.
    void TypeRate(std::string text) { calculator_.UserEdit(Box::VatRate, std::move(text)); }

    // The rate after a load that starts from kUntouched.
    double LoadedRate(FileOperations& files) {
        calculator_.SetVatRate(kUntouched);
        LoadRate(calculator_, files);
        return calculator_.VatRate();
    }
    double LoadedRate() { return LoadedRate(files_); }

    // The message of the failed save of `typed`; nothing when the save succeeded.
    std::optional<std::string> SaveMessage(const std::string& typed, FileOperations& files) {
        TypeRate(typed);
        try {
            SaveRate(calculator_, files);
        } catch (const EInOutError& failure) {
            return failure.what();
        }
        return std::nullopt;
    }
    std::optional<std::string> SaveMessage(const std::string& typed) {
        return SaveMessage(typed, files_);
    }

    // Nothing but the old file, byte for byte.
    void ExpectOnlyTheOldFile(std::string_view bytes = "20\r\n") {
        EXPECT_EQ(ReadBytes(kRateFileName), bytes);
        EXPECT_EQ(Entries(directory_.Path()), std::vector<std::string>{kRateFileName});
    }

    TemporaryWorkingDirectory directory_;  // first: every file below lands in it
    FileOperations files_;                 // the program's own
    std::vector<std::string> reports_;
    Calculator calculator_{
        [this](const std::exception& failure) { reports_.emplace_back(failure.what()); }};
};

}  // namespace corvalin::testing_support
