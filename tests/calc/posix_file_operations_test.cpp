// The rate file on the system calls of Linux and other POSIX systems (PosixFileOperations.cpp):
// a working folder that can't be used, the longest chain of links, and the descriptors that every
// path of a load and a save leaves open.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "Calculator.h"
#include "Errors.h"
#include "RateFile.h"
#include "temporary_directory.h"

namespace corvalin {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadBytes;
using testing_support::TemporaryWorkingDirectory;
using testing_support::WriteBytes;

void Ignore(const std::exception&) {}

// A calculator whose rate is 7 and whose rate box reads "20".
struct Window {
    Window() {
        calculator.SetVatRate(7);
        calculator.Assign(Box::VatRate, "20");
        calculator.SetVatRate(7);
    }
    Calculator calculator{Ignore};
};

// The message of a failed save, or "" when it succeeded.
std::string SaveFailure(Calculator& calculator) {
    try {
        SaveRate(calculator);
    } catch (const EInOutError& failure) {
        return failure.what();
    }
    return "";
}

std::string SavedBecause(const std::error_code& reason) {
    return std::string("The VAT rate could not be saved to Vat.dat: ") + reason.message() + ".";
}

TEST(WorkingFolder, RemovedWhileTheProgramRunsReadsNoRateAndFailsTheSaveWithItsReason) {
    const TemporaryWorkingDirectory directory;
    const fs::path inside = directory.Path() / "folder";
    fs::create_directory(inside);
    fs::current_path(inside);
    fs::remove(inside);

    Window window;
    LoadRate(window.calculator);
    EXPECT_EQ(window.calculator.VatRate(), 7.0);
    EXPECT_EQ(SaveFailure(window.calculator), SavedBecause(FileError::FolderGone));
    EXPECT_FALSE(fs::exists(inside));
}

// Runs `check` as a user who may not search the working folder, and returns what it returns (0
// when every expectation held). The superuser may search any folder, so there it runs in a child
// process that has given its privileges up.
int WithoutSearchPermission(const fs::path& folder, const std::function<int()>& check) {
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_write);
    if (geteuid() != 0) return check();
    const pid_t child = fork();
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(100);
        _exit(check());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 101;
    return WEXITSTATUS(status);
}

TEST(WorkingFolder, WithoutSearchPermissionReadsNoRateAndFailsTheSaveWithItsReason) {
    const TemporaryWorkingDirectory directory;
    WriteBytes("Vat.dat", "17.5\r\n");
    const int failed = WithoutSearchPermission(directory.Path(), [] {
        Window window;
        LoadRate(window.calculator);
        if (window.calculator.VatRate() != 7.0) return 1;  // read a rate
        const std::string saved = SaveFailure(window.calculator);
        if (saved != SavedBecause(std::make_error_code(std::errc::permission_denied))) return 2;
        return 0;
    });
    EXPECT_EQ(failed, 0) << "1: a rate was read; 2: the save did not fail for want of permission";
    fs::permissions(directory.Path(), fs::perms::owner_all);
    EXPECT_EQ(ReadBytes("Vat.dat"), "17.5\r\n");
}

// "Vat.dat" -> "link1" -> ... -> "link<links - 1>" -> "rate.txt": `links` links in all.
void MakeLinkChain(int links) {
    WriteBytes("rate.txt", "17.5\r\n");
    for (int i = links - 1; i >= 0; --i) {
        const std::string name = i == 0 ? "Vat.dat" : "link" + std::to_string(i);
        const std::string target =
            i == links - 1 ? std::string("rate.txt") : "link" + std::to_string(i + 1);
        fs::create_symlink(target, name);
    }
}

TEST(LinkChain, OfTheLongestAllowedLengthIsFollowed) {
    const TemporaryWorkingDirectory directory;
    MakeLinkChain(FoundFile::kMaxLinks);
    Window window;
    LoadRate(window.calculator);
    EXPECT_EQ(window.calculator.VatRate(), 17.5);
    EXPECT_EQ(SaveFailure(window.calculator), "");
    EXPECT_EQ(ReadBytes("rate.txt"), "20\r\n");
    EXPECT_TRUE(fs::is_symlink("Vat.dat"));
}

TEST(LinkChain, OneLinkLongerIsNotFollowed) {
    const TemporaryWorkingDirectory directory;
    MakeLinkChain(FoundFile::kMaxLinks + 1);
    Window window;
    LoadRate(window.calculator);
    EXPECT_EQ(window.calculator.VatRate(), 7.0);
    EXPECT_EQ(SaveFailure(window.calculator),
              SavedBecause(std::make_error_code(std::errc::too_many_symbolic_link_levels)));
    EXPECT_EQ(ReadBytes("rate.txt"), "17.5\r\n");
}

// --- descriptors -----------------------------------------------------------------------------

std::size_t OpenDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// The system's own file operations, the `failAt`-th call of them (from 0) failing with EIO before
// it is made. Closing and removing are never failed: they are the way back.
class FailingFileOperations : public FileOperations {
  public:
    explicit FailingFileOperations(int failAt) : failAt_(failAt) {}

    bool Failed() const noexcept { return failed_; }

    Directory OpenWorkingDirectory() override {
        Step();
        return FileOperations::OpenWorkingDirectory();
    }
    Directory OpenDirectory(const Directory& at, const fs::path& path) override {
        Step();
        return FileOperations::OpenDirectory(at, path);
    }
    Entry Look(const Directory& directory, const std::string& name) override {
        Step();
        return FileOperations::Look(directory, name);
    }
    int OpenRegular(const Directory& directory, const std::string& name, bool forUpdate) override {
        Step();
        return FileOperations::OpenRegular(directory, name, forUpdate);
    }
    std::size_t Read(int file, char* buffer, std::size_t size) override {
        Step();
        return FileOperations::Read(file, buffer, size);
    }
    int CreateUnnamed(const Directory& directory) override {
        Step();
        return FileOperations::CreateUnnamed(directory);
    }
    int CreateNew(const Directory& directory, const std::string& name) override {
        Step();
        return FileOperations::CreateNew(directory, name);
    }
    std::uint32_t DefaultMode() override {
        Step();
        return FileOperations::DefaultMode();
    }
    std::uint32_t ModeOf(int file) override {
        Step();
        return FileOperations::ModeOf(file);
    }
    DirectoryState StateOf(const Directory& directory) override {
        Step();
        return FileOperations::StateOf(directory);
    }
    void WriteAll(int file, std::string_view bytes) override {
        Step();
        FileOperations::WriteAll(file, bytes);
    }
    void SetOwner(int file, std::uint32_t owner, std::uint32_t group) override {
        Step();
        FileOperations::SetOwner(file, owner, group);
    }
    void SetMode(int file, std::uint32_t mode) override {
        Step();
        FileOperations::SetMode(file, mode);
    }
    void FlushFile(int file) override {
        Step();
        FileOperations::FlushFile(file);
    }
    void Link(int file, const Directory& directory, const std::string& name) override {
        Step();
        FileOperations::Link(file, directory, name);
    }
    void Rename(const Directory& directory, const std::string& from,
                const std::string& to) override {
        Step();
        FileOperations::Rename(directory, from, to);
    }
    void RenameNoReplace(const Directory& directory, const std::string& from,
                         const std::string& to) override {
        Step();
        FileOperations::RenameNoReplace(directory, from, to);
    }
    void Exchange(const Directory& directory, const std::string& from,
                  const std::string& to) override {
        Step();
        FileOperations::Exchange(directory, from, to);
    }
    void FlushDirectory(const Directory& directory) override {
        Step();
        FileOperations::FlushDirectory(directory);
    }
    std::vector<std::string> Names(const Directory& directory) override {
        Step();
        return FileOperations::Names(directory);
    }

  private:
    void Step() {
        if (calls_++ != failAt_) return;
        failed_ = true;
        throw std::system_error(EIO, std::generic_category());
    }

    int failAt_;
    int calls_ = 0;
    bool failed_ = false;
};

struct DescriptorCase {
    const char* name;
    std::function<void()> prepare;  // in the working folder
    bool save;                      // a save; otherwise a load
};

void PrintTo(const DescriptorCase& c, std::ostream* out) {
    *out << c.name;
}

class EveryPath : public ::testing::TestWithParam<DescriptorCase> {};

// The load or save runs once with each call of the file operations failing in turn, and once
// without a failure; each run leaves as many descriptors open as there were before it.
TEST_P(EveryPath, LeavesAsManyDescriptorsOpenAsBefore) {
    const DescriptorCase& c = GetParam();
    for (int failAt = 0;; ++failAt) {
        const TemporaryWorkingDirectory directory;
        c.prepare();
        Window window;
        FailingFileOperations files(failAt);
        const std::size_t before = OpenDescriptors();
        try {
            if (c.save) {
                SaveRate(window.calculator, files);
            } else {
                LoadRate(window.calculator, files);
            }
        } catch (const EInOutError&) {
        }
        EXPECT_EQ(OpenDescriptors(), before) << "with call " << failAt << " failing";
        if (!files.Failed()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    LoadsAndSaves, EveryPath,
    ::testing::Values(
        DescriptorCase{"load_of_a_file", [] { WriteBytes("Vat.dat", "17.5\r\n"); }, false},
        DescriptorCase{"load_through_a_link",
                       [] {
                           fs::create_directory("rates");
                           WriteBytes("rates/current", "17.5\r\n");
                           fs::create_symlink("rates/current", "Vat.dat");
                       },
                       false},
        DescriptorCase{"load_of_no_file", [] {}, false},
        DescriptorCase{"load_of_a_folder", [] { fs::create_directory("Vat.dat"); }, false},
        DescriptorCase{"load_of_a_pipe", [] { mkfifo("Vat.dat", 0600); }, false},
        DescriptorCase{"save_over_a_file", [] { WriteBytes("Vat.dat", "17.5\r\n"); }, true},
        DescriptorCase{"save_through_a_link",
                       [] {
                           fs::create_directory("rates");
                           WriteBytes("rates/current", "17.5\r\n");
                           fs::create_symlink("rates/current", "Vat.dat");
                       },
                       true},
        DescriptorCase{"save_of_a_first_file", [] {}, true},
        DescriptorCase{"save_over_a_folder", [] { fs::create_directory("Vat.dat"); }, true},
        DescriptorCase{"save_over_a_read_only_file",
                       [] {
                           WriteBytes("Vat.dat", "17.5\r\n");
                           fs::permissions("Vat.dat", fs::perms::owner_read);
                       },
                       true}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace corvalin
