// The rate file: formatting and reading a rate, loading and saving "Vat.dat", and loading hostile
// 50 MB files, which must cost about what a normal file costs (the white-space one included: the
// reader gives up after its byte limit); a save beside 20,000 new files' names that another user
// planted must cost about what a save in an empty folder costs.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "Calculator.h"
#include "RateFile.h"
#include "generated_bytes.h"

namespace corvalin {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t k50MB = 50u * 1024 * 1024;
constexpr std::string_view kNormalFile = "17.5\r\n";

// One directory per kind of "Vat.dat", made once for the whole run and removed at its end.
class RateFiles {
  public:
    RateFiles()
        : root_(fs::temp_directory_path() /
                ("corvalin-bench-" + std::to_string(std::random_device()()))) {
        for (const char* kind : {"normal", "digits", "binary", "spaces", "save"}) {
            fs::create_directories(root_ / kind);
        }
        testing_support::WriteGeneratedFile(root_ / "normal" / kRateFileName, kNormalFile.size(),
                                            [](std::size_t i) { return kNormalFile[i]; });
        testing_support::WriteGeneratedFile(
            root_ / "digits" / kRateFileName, k50MB,
            [](std::size_t i) { return static_cast<char>('1' + i % 9); });
        std::mt19937_64 random(20240601);
        testing_support::WriteGeneratedFile(
            root_ / "binary" / kRateFileName, k50MB,
            [&](std::size_t) { return static_cast<char>(random() & 0xFF); });
        testing_support::WriteGeneratedFile(
            root_ / "spaces" / kRateFileName, k50MB, [](std::size_t i) {
                const std::size_t tail = k50MB - kNormalFile.size();
                return i >= tail ? kNormalFile[i - tail] : i % 2 ? ' ' : '\r';
            });
    }
    RateFiles(const RateFiles&) = delete;
    RateFiles& operator=(const RateFiles&) = delete;
    ~RateFiles() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    fs::path operator[](const char* kind) const { return root_ / kind; }

  private:
    fs::path root_;
};

const RateFiles& Files() {
    static const RateFiles files;
    return files;
}

// Makes a directory the working directory for one benchmark run.
class WorkingDirectory {
  public:
    explicit WorkingDirectory(const fs::path& directory) : previous_(fs::current_path()) {
        fs::current_path(directory);
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;
    ~WorkingDirectory() {
        std::error_code ignored;
        fs::current_path(previous_, ignored);
    }

  private:
    fs::path previous_;
};

Calculator MakeCalculator() {
    return Calculator([](const std::exception& failure) { throw failure; });
}

void BM_FormatRate(benchmark::State& state) {
    double rate = 12.345678;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rate);
        benchmark::DoNotOptimize(FormatRate(rate));
    }
}
BENCHMARK(BM_FormatRate);

void BM_ReadRateFromMemory(benchmark::State& state) {
    std::istringstream bytes;
    for (auto _ : state) {
        bytes.clear();
        bytes.str("17.5\r\n");
        benchmark::DoNotOptimize(ReadRate(bytes));
    }
}
BENCHMARK(BM_ReadRateFromMemory);

// The worst read that stops early: 5132 digits, converted exactly.
void BM_ReadRateLongestNumber(benchmark::State& state) {
    const std::string text = "0." + std::string(5130, '3') + "7";
    std::istringstream bytes;
    for (auto _ : state) {
        bytes.clear();
        bytes.str(text);
        benchmark::DoNotOptimize(ReadRate(bytes));
    }
}
BENCHMARK(BM_ReadRateLongestNumber);

void LoadFrom(benchmark::State& state, const char* kind) {
    const WorkingDirectory inside(Files()[kind]);
    Calculator calculator = MakeCalculator();
    FileOperations files;
    for (auto _ : state) {
        LoadRate(calculator, files);
        benchmark::DoNotOptimize(calculator.VatRate());
    }
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(kRateFileName));
}

void BM_LoadRate_Normal(benchmark::State& state) {
    LoadFrom(state, "normal");
}
BENCHMARK(BM_LoadRate_Normal);

// Stops at digit 5133.
void BM_LoadRate_50MBOfDigits(benchmark::State& state) {
    LoadFrom(state, "digits");
}
BENCHMARK(BM_LoadRate_50MBOfDigits);

// Stops at the first byte that does not fit.
void BM_LoadRate_50MBOfBinary(benchmark::State& state) {
    LoadFrom(state, "binary");
}
BENCHMARK(BM_LoadRate_50MBOfBinary);

// White space counts toward the byte limit: the number at the end is never reached.
void BM_LoadRate_50MBOfWhiteSpace(benchmark::State& state) {
    LoadFrom(state, "spaces");
}
BENCHMARK(BM_LoadRate_50MBOfWhiteSpace);

// A new file beside the old one, written, put on the disk (fsync), named and renamed over it, and
// the directory put on the disk: the disk's flushes decide the time, so it is wall-clock time.
void BM_SaveRate(benchmark::State& state) {
    const WorkingDirectory inside(Files()["save"]);
    Calculator calculator = MakeCalculator();
    calculator.Assign(Box::VatRate, "17.5");
    FileOperations files;
    for (auto _ : state) SaveRate(calculator, files);
}
BENCHMARK(BM_SaveRate)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kPlantedFiles = 20'000;
constexpr unsigned kNobody = 65534;

// A folder that holds, beside "Vat.dat", kPlantedFiles files that belong to another user (as in a
// shared folder such as /tmp, where anyone may plant them), named as the save names its new files
// or otherwise: made once, the first time it is asked for, and removed at the run's end. Empty
// where the files cannot be given to another user (that needs root).
class PlantedFolder {
  public:
    explicit PlantedFolder(bool newFilesNames)
        : root_(fs::temp_directory_path() /
                ("corvalin-bench-planted-" + std::to_string(std::random_device()()))) {
        fs::create_directories(root_);
        if (geteuid() != 0) return;
        for (int i = 0; i < kPlantedFiles; ++i) {
            const fs::path planted =
                root_ / (newFilesNames ? NewFileName(kRateFileName)
                                       : "Notes " + std::to_string(1'000'000 + i) + ".txt");
            std::ofstream(planted) << "99\r\n";
            if (chown(planted.c_str(), kNobody, kNobody) != 0) return;
        }
        ready_ = true;
    }
    PlantedFolder(const PlantedFolder&) = delete;
    PlantedFolder& operator=(const PlantedFolder&) = delete;
    ~PlantedFolder() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    bool Ready() const { return ready_; }
    const fs::path& Path() const { return root_; }

  private:
    fs::path root_;
    bool ready_ = false;
};

void SaveBeside(benchmark::State& state, const PlantedFolder& planted) {
    if (!planted.Ready()) {
        state.SkipWithError("planting another user's files needs root");
        return;
    }
    const WorkingDirectory inside(planted.Path());
    Calculator calculator = MakeCalculator();
    calculator.Assign(Box::VatRate, "17.5");
    FileOperations files;
    for (auto _ : state) SaveRate(calculator, files);
    state.counters["planted"] = kPlantedFiles;
}

// The same save as BM_SaveRate's beside 20,000 planted new files' names, each of which might be a
// new file of the save's own left over.
void BM_SaveRate_Beside20000PlantedNewFiles(benchmark::State& state) {
    static const PlantedFolder planted(/*newFilesNames=*/true);
    SaveBeside(state, planted);
}
BENCHMARK(BM_SaveRate_Beside20000PlantedNewFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same beside 20,000 files of other names, which the save never looks at: what a folder that
// large costs a save by the reading of its names alone.
void BM_SaveRate_Beside20000OtherFiles(benchmark::State& state) {
    static const PlantedFolder planted(/*newFilesNames=*/false);
    SaveBeside(state, planted);
}
BENCHMARK(BM_SaveRate_Beside20000OtherFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace corvalin
