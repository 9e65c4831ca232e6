#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "FileOperations.h"
#include "RateFile.h"
#include "temporary_directory.h"

namespace corvalin::testing_support {

// The steps of a load and of a replacement, as the file operations see them.
enum class Step {
    Look,
    OpenRegular,
    Read,
    CreateUnnamed,
    CreateNew,
    WriteAll,
    SetOwner,
    SetMode,
    FlushFile,
    Link,
    Close,
    Rename,
    FlushDirectory,
    Remove,
};

inline constexpr const char* kStepNames[] = {
    "Look",    "OpenRegular", "Read", "CreateUnnamed", "CreateNew", "WriteAll",       "SetOwner",
    "SetMode", "FlushFile",   "Link", "Close",         "Rename",    "FlushDirectory", "Remove"};

inline const char* StepName(Step step) {
    return kStepNames[static_cast<int>(step)];
}

// What takes the rate file's name from under the program, as another user who may write the folder
// could do after the program looked: nothing (the name is removed), a link to "victim", a pipe, or
// another file, which holds "5\r\n".
enum class Intruder { Nothing, Link, Pipe, File };

struct Intrusion {
    Step step;  // as this step is called, the first time
    Intruder intruder;
};

// The real file operations, each call recorded, and a file system that behaves otherwise as its
// fields say: one step fails with an error number, a feature is missing, a mode or an owner shows
// other than it is, something else takes the name, or the process is killed at a step.
class FakeFileOperations : public FileOperations {
  public:
    // The step that fails, with this error number, this many times (every time by default); with
    // `failOnlyAfterTheSwap`, only once the file system has swapped the new file's name with the
    // old one's.
    std::optional<Step> failAt;
    int failure = EIO;
    int failuresLeft = std::numeric_limits<int>::max();
    bool failOnlyAfterTheSwap = false;

    bool noUnnamedFiles = false;     // as on a file system without them
    bool noRenameFlags = false;      // nor renameat2's flags: no rename that refuses or swaps
    bool writeToFullDevice = false;  // the bytes go to /dev/full, as on a full disk
    std::optional<DirectoryState> folderState;
    std::optional<std::uint32_t> shownMode;  // every file's mode, whatever it was given
    std::optional<std::uint32_t> linkOwner;  // every link's owner, never the user
    std::string foreignName;                 // a name whose file shows as another user's (uid 7)
    std::optional<Intrusion> intrusion;
    // Called as a step on an open file (WriteAll, SetOwner, SetMode, FlushFile) is entered.
    std::function<void(Step, int file)> onFileStep;
    // The process ends as a kill would end it, once the step is done, or as it is called.
    std::optional<Step> killAt;
    std::optional<Step> killBefore;

    std::vector<Step> steps;
    std::vector<std::string> created;  // the names of new files
    std::vector<std::string> removed;
    std::size_t bytesRead = 0;

    Entry Look(const Directory& directory, const std::string& name) override {
        Enter(Step::Look);
        Entry entry = FileOperations::Look(directory, name);
        if (linkOwner && entry.kind == EntryKind::Link) {
            entry.ownedByUser = false;
            entry.owner = *linkOwner;
        } else if (!foreignName.empty() && name == foreignName) {
            entry.ownedByUser = false;
            entry.owner = 7;
        }
        return entry;
    }
    int OpenRegular(const Directory& directory, const std::string& name, bool forUpdate) override {
        Enter(Step::OpenRegular);
        return Done(Step::OpenRegular, FileOperations::OpenRegular(directory, name, forUpdate));
    }
    std::size_t Read(int file, char* buffer, std::size_t size) override {
        Enter(Step::Read);
        const std::size_t count = FileOperations::Read(file, buffer, size);
        bytesRead += count;
        return count;
    }
    int CreateUnnamed(const Directory& directory) override {
        if (noUnnamedFiles) throw std::system_error(std::make_error_code(std::errc::not_supported));
        Enter(Step::CreateUnnamed);
        return Done(Step::CreateUnnamed, FileOperations::CreateUnnamed(directory));
    }
    int CreateNew(const Directory& directory, const std::string& name) override {
        Enter(Step::CreateNew);
        const int file = FileOperations::CreateNew(directory, name);
        created.push_back(name);
        return Done(Step::CreateNew, file);
    }
    std::uint32_t ModeOf(int file) override {
        return shownMode ? *shownMode : FileOperations::ModeOf(file);
    }
    DirectoryState StateOf(const Directory& directory) override {
        return folderState ? *folderState : FileOperations::StateOf(directory);
    }
    void WriteAll(int file, std::string_view bytes) override {
        Enter(Step::WriteAll, file);
        if (writeToFullDevice) {
#ifndef _WIN32
            // The new file is there, as on a full disk, and its bytes go to a device that is
            // always full: the write fails with "No space left on device".
            const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
            if (full < 0) throw std::system_error(errno, std::generic_category(), "/dev/full");
            try {
                FileOperations::WriteAll(full, bytes);
            } catch (...) {
                close(full);
                throw;
            }
            close(full);
#endif
        }
        FileOperations::WriteAll(file, bytes);
        Done(Step::WriteAll);
    }
    void SetOwner(int file, std::uint32_t owner, std::uint32_t group) override {
        Enter(Step::SetOwner, file);
        FileOperations::SetOwner(file, owner, group);
        Done(Step::SetOwner);
    }
    void SetMode(int file, std::uint32_t mode) override {
        Enter(Step::SetMode, file);
        FileOperations::SetMode(file, mode);
        Done(Step::SetMode);
    }
    void FlushFile(int file) override {
        Enter(Step::FlushFile, file);
        FileOperations::FlushFile(file);
        Done(Step::FlushFile);
    }
    void Link(int file, const Directory& directory, const std::string& name) override {
        Enter(Step::Link);
        FileOperations::Link(file, directory, name);
        created.push_back(name);
        Done(Step::Link);
    }
    void Close(int file) override {
        // The file is closed whatever happens, as the system does when its close fails.
        FileOperations::Close(file);
        Enter(Step::Close);
        Done(Step::Close);
    }
    // A rename in any of its forms is the one step that puts the new file in place.
    void Rename(const Directory& directory, const std::string& from,
                const std::string& to) override {
        Enter(Step::Rename);
        FileOperations::Rename(directory, from, to);
        Done(Step::Rename);
    }
    void RenameNoReplace(const Directory& directory, const std::string& from,
                         const std::string& to) override {
        Enter(Step::Rename);
        if (noRenameFlags) throw std::system_error(std::make_error_code(std::errc::not_supported));
        FileOperations::RenameNoReplace(directory, from, to);
        Done(Step::Rename);
    }
    void Exchange(const Directory& directory, const std::string& from,
                  const std::string& to) override {
        Enter(Step::Rename);
        if (noRenameFlags) throw std::system_error(std::make_error_code(std::errc::not_supported));
        FileOperations::Exchange(directory, from, to);
        swapped_ = true;
        Done(Step::Rename);
    }
    void Replace(const Directory& directory, const std::string& from, const std::string& to,
                 const Entry& old) override {
        Enter(Step::Rename);
        FileOperations::Replace(directory, from, to, old);
        Done(Step::Rename);
    }
    void FlushDirectory(const Directory& directory) override {
        Enter(Step::FlushDirectory);
        FileOperations::FlushDirectory(directory);
        Done(Step::FlushDirectory);
    }
    std::error_code Remove(const Directory& directory, const std::string& name) noexcept override {
        steps.push_back(Step::Remove);
        if (Fails(Step::Remove)) return {failure, std::generic_category()};
        removed.push_back(name);
        return FileOperations::Remove(directory, name);
    }

    // The file system swapped two names.
    bool Swapped() const {
        return swapped_;
    }
    // The position of a step's first call; steps.size() when it was not called.
    std::size_t Position(Step step) const {
        return static_cast<std::size_t>(std::find(steps.begin(), steps.end(), step) -
                                        steps.begin());
    }
    // The position of a step's last call; steps.size() when it was not called.
    std::size_t LastPosition(Step step) const {
        const auto last = std::find(steps.rbegin(), steps.rend(), step);
        return last == steps.rend() ? steps.size()
                                    : static_cast<std::size_t>(steps.rend() - last - 1);
    }
    std::ptrdiff_t Count(Step step) const {
        return std::count(steps.begin(), steps.end(), step);
    }
    // The steps without the looks, which a save takes at every name on its way.
    std::string Trace() const {
        std::string trace;
        for (const Step step : steps) {
            if (step != Step::Look) trace += std::string(StepName(step)) + " ";
        }
        return trace;
    }

  private:
    bool Fails(Step step) {
        if (failAt != step || failuresLeft <= 0 || (failOnlyAfterTheSwap && !swapped_))
            return false;
        --failuresLeft;
        return true;
    }
    void Enter(Step step, std::optional<int> file = std::nullopt) {
        steps.push_back(step);
        if (file && onFileStep) onFileStep(step, *file);
        if (intrusion && intrusion->step == step) {
            const Intruder intruder = intrusion->intruder;
            intrusion.reset();
            Intrude(intruder);
        }
#ifndef _WIN32
        if (killBefore == step) kill(getpid(), SIGKILL);
#endif
        if (Fails(step)) throw std::system_error(failure, std::generic_category(), StepName(step));
    }
    void Done(Step step) {
#ifndef _WIN32
        if (killAt == step) kill(getpid(), SIGKILL);
#else
        static_cast<void>(step);
#endif
    }
    int Done(Step step, int file) {
        Done(step);
        return file;
    }
    static void Intrude(Intruder intruder) {
        namespace fs = std::filesystem;
        if (intruder != Intruder::File) fs::remove(kRateFileName);
        switch (intruder) {
            case Intruder::Nothing:
                break;
            case Intruder::Link:
                fs::create_symlink("victim", kRateFileName);
                break;
            case Intruder::Pipe:
#ifndef _WIN32
                if (mkfifo(kRateFileName, 0666) != 0) throw std::runtime_error("mkfifo");
#else
                throw std::runtime_error("no pipes in a folder on Windows");
#endif
                break;
            case Intruder::File:
                // Written before the old file goes, so that it cannot reuse the old one's inode.
                WriteBytes("other", "5\r\n");
                fs::rename("other", kRateFileName);
                break;
        }
    }

    bool swapped_ = false;
};

}  // namespace corvalin::testing_support
