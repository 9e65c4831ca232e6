// The rate file on the system calls of Linux and other POSIX systems (PosixFileOperations.cpp):
// a working folder that can't be used, the longest chain of links, and the descriptors that every
// path of a load and a save leaves open.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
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
    FileOperations files;  // the program's own
};

// The message of a failed save, or "" when it succeeded.
std::string SaveFailure(Calculator& calculator) {
    FileOperations files;
    try {
        SaveRate(calculator, files);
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
    LoadRate(window.calculator, window.files);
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
        LoadRate(window.calculator, window.files);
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
    LoadRate(window.calculator, window.files);
    EXPECT_EQ(window.calculator.VatRate(), 17.5);
    EXPECT_EQ(SaveFailure(window.calculator), "");
    EXPECT_EQ(ReadBytes("rate.txt"), "20\r\n");
    EXPECT_TRUE(fs::is_symlink("Vat.dat"));
}

TEST(LinkChain, OneLinkLongerIsNotFollowed) {
    const TemporaryWorkingDirectory directory;
    MakeLinkChain(FoundFile::kMaxLinks + 1);
    Window window;
    LoadRate(window.calculator, window.files);
    EXPECT_EQ(window.calculator.VatRate(), 7.0);
    EXPECT_EQ(SaveFailure(window.calculator),
              SavedBecause(std::make_error_code(std::errc::too_many_symbolic_link_levels)));
    EXPECT_EQ(ReadBytes("rate.txt"), "17.5\r\n");
}

// --- the default mode --------------------------------------------------------------------------

struct UmaskRace {
    int created = 0;
    int wider = 0;  // files made with more permission bits than the umask leaves
    int looks = 0;
    int wrongLooks = 0;  // default modes other than `expected`
};

// Makes files in one thread while another looks at the default mode, under the umask `mask`, until
// both have done it a few thousand times (for a second at most). The umask is the process's, and
// every thread's new files take it: a look at it must never change it, not even for a moment.
UmaskRace RaceTheUmask(mode_t mask, std::uint32_t expected) {
    UmaskRace race;
    const mode_t before = umask(mask);
    std::atomic<bool> stop{false};
    std::atomic<int> looks{0};
    std::atomic<int> wrongLooks{0};
    std::thread looking([&] {
        FileOperations files;
        while (!stop.load()) {
            if (files.DefaultMode() != expected) ++wrongLooks;
            ++looks;
        }
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while ((looks.load() < 5000 || race.created < 5000) && std::chrono::steady_clock::now() < end) {
        const int file = open("made", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file < 0) break;
        struct stat status {};
        if (fstat(file, &status) != 0 || (status.st_mode & 0777) != (0666 & ~mask)) ++race.wider;
        close(file);
        unlink("made");
        ++race.created;
    }
    stop = true;
    looking.join();
    umask(before);
    race.looks = looks.load();
    race.wrongLooks = wrongLooks.load();
    return race;
}

TEST(DefaultMode, IsReadWithoutChangingTheUmaskForTheProcessesOtherThreads) {
    const TemporaryWorkingDirectory directory;
    const UmaskRace race = RaceTheUmask(027, 0640);
    EXPECT_GT(race.created, 0);
    EXPECT_EQ(race.wider, 0) << "of " << race.created << " files made while the default mode was "
                             << "looked at " << race.looks << " times";
    EXPECT_EQ(race.wrongLooks, 0);
}

// Without /proc (a tmpfs over it, in a mount namespace of the test's own), the default mode is the
// one of the umask the program started with, still read without a change.
TEST(DefaultMode, WithoutProcIsTheStartsAndStillChangesNothing) {
    if (geteuid() != 0) GTEST_SKIP() << "hiding /proc needs root";
    const TemporaryWorkingDirectory directory;
    std::cout.flush();
    const pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
            _exit(100);
        if (access("/proc/self/status", F_OK) == 0) _exit(101);
        FileOperations files;
        const std::uint32_t atStart = files.DefaultMode();
        // A umask that the start's is not, so that the look could not have found it by chance.
        const mode_t mask = (0666 & ~atStart) == 0640 ? 077 : 027;
        const UmaskRace race = RaceTheUmask(mask, atStart);
        if (race.created == 0) _exit(1);
        if (race.wider != 0) _exit(2);
        if (race.wrongLooks != 0) _exit(3);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: no file made; 2: a file made wider than the umask; 3: another default mode; "
           "101: /proc still there";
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
