#include "ReplaceFile.h"

#include <cerrno>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace corvalin {
namespace {

[[noreturn]] void Throw(std::errc error) {
    throw std::system_error(std::make_error_code(error));
}

// 64 random bits: another running copy of the program picks the same name with a chance of one in
// 2^64, and then the exclusive creation fails and a new name is drawn.
std::string RandomHex() {
    std::random_device device;
    std::uint64_t bits = (std::uint64_t{device()} << 32) ^ device();
    std::string hex(16, '0');
    for (char& digit : hex) {
        digit = "0123456789abcdef"[bits & 0xF];
        bits >>= 4;
    }
    return hex;
}

constexpr int kNameAttempts = 3;

// A new file's name drawn again while the one drawn is taken (EEXIST).
template <class Use>
std::string UnderANewName(std::string_view name, Use use) {
    for (int attempt = 1;; ++attempt) {
        std::string newName = NewFileName(name);
        try {
            use(newName);
            return newName;
        } catch (const std::system_error& failure) {
            if (failure.code() != std::errc::file_exists || attempt == kNameAttempts) throw;
        }
    }
}

// The new file until it has taken the old one's place: however the replacement ends, it is closed
// and, once it has a name, removed.
class NewFile {
  public:
    // An unnamed file where the file system has them and `unnamed` allows, otherwise a named one.
    NewFile(FileOperations& files, const Directory& directory, std::string_view name, bool unnamed)
        : files_(files), directory_(directory) {
        if (unnamed) {
            try {
                handle_ = files.CreateUnnamed(directory);
                return;
            } catch (const std::system_error& failure) {
                if (failure.code() != std::errc::not_supported) throw;
            }
        }
        name_ = UnderANewName(name, [&](const std::string& newName) {
            handle_ = files.CreateNew(directory, newName);
        });
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile() {
        if (handle_) {
            try {
                files_.Close(*handle_);
            } catch (const std::system_error&) {
                // Closed all the same; the save has failed already.
            }
        }
        if (name_) files_.Remove(directory_, *name_);
    }

    int Handle() const { return *handle_; }
    // Links an unnamed file in under a new name beside `name`.
    const std::string& Named(std::string_view name) {
        if (!name_) {
            name_ = UnderANewName(name, [&](const std::string& newName) {
                files_.Link(*handle_, directory_, newName);
            });
        }
        return *name_;
    }
    void Close() { files_.Close(*std::exchange(handle_, std::nullopt)); }
    // The name no longer stands for the new file (it took the old one's place): nothing to remove.
    void Renamed() noexcept { name_.reset(); }

  private:
    FileOperations& files_;
    const Directory& directory_;
    std::optional<int> handle_;
    std::optional<std::string> name_;
};

constexpr std::uint32_t kRoot = 0;

// A directory gone from under the program, by its removal or its file system's unmounting: nothing
// saved there would last.
void ThrowIfGone(const DirectoryState& state) {
    if (state.removed) throw std::system_error(FileError::FolderGone);
    if (state.unmounted) throw std::system_error(FileError::FolderUnmounted);
}

// An unnamed file could not be given a name: without /proc, linkat has no way to reach it.
struct NoWayToName {};

bool IsSameFile(const Entry& a, const Entry& b) {
    return a.kind == EntryKind::Regular && b.kind == EntryKind::Regular && a.device == b.device &&
           a.inode == b.inode;
}

// Where the file system cannot swap or refuse in one step: the name is looked at once more right
// before a plain rename.
void RenameAfterALook(FileOperations& files, const Directory& directory, const std::string& newName,
                      const std::string& name, const Entry& old) {
    const Entry now = files.Look(directory, name);
    const bool unchanged =
        old.kind == EntryKind::Missing ? now.kind == EntryKind::Missing : IsSameFile(old, now);
    if (!unchanged) throw std::system_error(FileError::ReplacedMeanwhile);
    files.Rename(directory, newName, name);
}

// Puts the new file in the place of the old one, or of no file, only if the name still stands for
// what was looked at: a link or a pipe that another user put there in between is never replaced.
// Once it has the name, the old file, swapped out, is removed; the system's error when it could not
// be (it stays under the new file's name), none otherwise. `takesOldFilesOwn`: the system may give
// the new file what it keeps of the old one (Windows' replacement does); otherwise it is never
// asked to.
std::error_code PutInPlace(FileOperations& files, const Directory& directory, NewFile& replacement,
                           const std::string& newName, const std::string& name, const Entry& old,
                           bool takesOldFilesOwn) {
    if (old.kind == EntryKind::Missing) {
        try {
            files.RenameNoReplace(directory, newName, name);
        } catch (const std::system_error& failure) {
            if (failure.code() == std::errc::file_exists)
                throw std::system_error(FileError::ReplacedMeanwhile);
            if (failure.code() != std::errc::not_supported) throw;
            RenameAfterALook(files, directory, newName, name, old);
        }
        replacement.Renamed();
        return {};
    }
    // Where the system replaces a file in one step and checks it, keeping what it keeps of the old
    // one (Windows), the swap below is not needed.
    if (takesOldFilesOwn) {
        try {
            files.Replace(directory, newName, name, old);
            replacement.Renamed();
            return {};
        } catch (const std::system_error& failure) {
            if (failure.code() != std::errc::not_supported) throw;
        }
    }
    try {
        files.Exchange(directory, newName, name);
    } catch (const std::system_error& failure) {
        if (failure.code() != std::errc::not_supported) throw;
        RenameAfterALook(files, directory, newName, name, old);
        replacement.Renamed();
        return {};
    }
    // The new file has the name now, and the new file's name holds what had it: the old file, as
    // looked at, or what was put there in between, which is swapped back.
    Entry swapped;
    std::optional<std::system_error> lookFailed;
    try {
        swapped = files.Look(directory, newName);
    } catch (const std::system_error& failure) {
        // Unknown: treated as something else, and swapped back, but the user is told why.
        lookFailed = failure;
    }
    if (!IsSameFile(old, swapped)) {
        const std::system_error why =
            lookFailed.value_or(std::system_error(FileError::ReplacedMeanwhile));
        // Until the swap back is done, the new file's name holds what is not the program's own,
        // which it must never remove.
        replacement.Renamed();
        try {
            files.Exchange(directory, newName, name);
        } catch (const std::system_error& failure) {
            // The name was taken away in the meantime, and the new file with it: what was swapped
            // out goes back under the name.
            if (failure.code() != std::errc::no_such_file_or_directory) throw;
            files.RenameNoReplace(directory, newName, name);
            throw why;
        }
        files.Remove(directory, newName);
        throw why;
    }
    // The new file's old name now stands for the old file.
    replacement.Renamed();
    return files.Remove(directory, newName);
}

// The new file gets the old one's owner and group. The user's own file may be in a group that the
// user is not in, as an edit with sudo followed by chown leaves it; only root could give the new
// file that group, and the user's file can do without it: it keeps the group it was made with.
// Another user's file is never taken over, so there the save fails.
void KeepOwner(FileOperations& files, int file, const Entry& old) {
    try {
        files.SetOwner(file, old.owner, old.group);
    } catch (const std::system_error& failure) {
        if (!old.ownedByUser || failure.code() != std::errc::operation_not_permitted) throw;
    }
}

// Whether the new file takes the old one's owner, group and permissions (and, where the system
// keeps them, its access list), or gets what any new file gets. A file of other names as well is
// not the rate file's own: in a folder that another user may write, that user can put in the
// place of "Vat.dat" a hard link to any file of the user's that they may open, or, where the name
// is free, to one that they may write already; a new file that took that file's permissions would
// open every rate saved after to them.
bool TakesOldFilesOwn(const Entry& old) {
    return old.kind == EntryKind::Regular && old.hardLinks == 1;
}

// One attempt at a replacement through a new file of the kind `unnamed` asks for; what PutInPlace
// gives.
std::error_code WriteAndPutInPlace(FileOperations& files, const FoundFile& file,
                                   const std::optional<std::string>& accessList,
                                   std::string_view bytes, bool unnamed) {
    const Directory& directory = file.Folder();
    const Entry& old = file.Found();
    const bool takesOldFilesOwn = TakesOldFilesOwn(old);
    NewFile replacement(files, directory, file.Name(), unnamed);
    files.WriteAll(replacement.Handle(), bytes);
    files.FlushFile(replacement.Handle());
    // Only now, written and on the disk, is the new file opened up to others: a named one is the
    // user's alone until here.
    if (takesOldFilesOwn) {
        KeepOwner(files, replacement.Handle(), old);
        // The old file's list, entries that refuse a user included, or none, whatever the new file
        // took from the folder's default list; its permission bits are set below. A file system
        // that takes the list and keeps another, or none, would let in whom the old file refused.
        files.SetAccessList(replacement.Handle(), accessList);
        if (files.AccessList(replacement.Handle()) != accessList)
            throw std::system_error(FileError::ModeNotKept);
    }
    // Never set-user-id, set-group-id, sticky or executable: the file holds a number.
    const std::uint32_t mode = takesOldFilesOwn ? old.mode & 0666 : files.DefaultMode();
    try {
        files.SetMode(replacement.Handle(), mode);
    } catch (const std::system_error& failure) {
        // A file system without modes gives every file the same one: where that is the mode
        // wanted, nothing is lost.
        const int error =
            failure.code().category() == std::generic_category() ? failure.code().value() : 0;
        if (error != ENOSYS && error != EOPNOTSUPP && error != EPERM) throw;
        if (files.ModeOf(replacement.Handle()) != mode) throw;
    }
    // A file system may take the change and keep a mode of its own (some FUSE ones do): a file left
    // open to more than the old one was is no replacement for it.
    if ((files.ModeOf(replacement.Handle()) & ~mode) != 0)
        throw std::system_error(FileError::ModeNotKept);
    files.FlushFile(replacement.Handle());
    std::string newName;
    try {
        newName = replacement.Named(file.Name());
    } catch (const std::system_error& failure) {
        if (failure.code() == std::errc::no_such_file_or_directory &&
            !files.StateOf(directory).removed)
            throw NoWayToName{};
        throw;
    }
    replacement.Close();
    return PutInPlace(files, directory, replacement, newName, file.Name(), old, takesOldFilesOwn);
}

// Opens the old file for update, which neither truncates nor changes it: it asks whether the user
// may write it, so that another user's file is never taken over by the rename. The access list of
// the file that was looked at, where the new file takes it; nothing otherwise.
std::optional<std::string> OldAccessList(FileOperations& files, const FoundFile& file) {
    const int opened = files.OpenRegular(file.Folder(), file.Name(), /*forUpdate=*/true);
    std::optional<std::string> list;
    try {
        // What was opened may have taken the name since the look: its list is never taken.
        if (!IsSameFile(file.Found(), files.LookAt(opened)))
            throw std::system_error(FileError::ReplacedMeanwhile);
        if (TakesOldFilesOwn(file.Found())) list = files.AccessList(opened);
    } catch (...) {
        try {
            files.Close(opened);
        } catch (const std::system_error&) {
            // Only read from; the save has failed already.
        }
        throw;
    }
    files.Close(opened);
    return list;
}

// A save killed after naming its new file and before the rename leaves the file behind; so does
// any save on a file system without unnamed files. Nothing else would ever remove it. Another user
// who may add names to the folder may put any number of files named like it there, each of which
// would cost a look (a system call) at every save: beyond kStaleLooksPerSave of them, a save looks
// at that many, drawn at random, so that it costs the same however many there are and still comes
// to each of the user's own in time.
void RemoveStaleNewFiles(FileOperations& files, const Directory& directory, std::string_view name) {
    // Each candidate is kept with the same chance, without keeping them all (reservoir sampling).
    std::vector<std::string> drawn;
    std::minstd_rand random(std::random_device{}());
    std::size_t seen = 0;
    for (std::string& candidate : files.Names(directory)) {
        if (!IsNewFileName(candidate, name)) continue;
        if (drawn.size() < kStaleLooksPerSave) {
            drawn.push_back(std::move(candidate));
        } else if (const std::size_t at = random() % (seen + 1); at < kStaleLooksPerSave) {
            drawn[at] = std::move(candidate);
        }
        ++seen;
    }
    for (const std::string& candidate : drawn) {
        try {
            const Entry entry = files.Look(directory, candidate);
            // A younger one may be another running copy's, still being written. The old file that
            // a save swapped out and could not remove keeps the old file's time: as old as the save
            // before that one, it is almost always old enough at the next save.
            if (entry.kind == EntryKind::Regular && entry.ownedByUser &&
                entry.secondsSinceModified >= kStaleNewFileSeconds)
                files.Remove(directory, candidate);
        } catch (const std::system_error&) {
            // Tidying up; the save does not depend on it.
        }
    }
}

// Whether another user put the file in the folder, with a rate of their choosing: where anyone may
// add a name and remove only their own (the sticky bit, as on /tmp), a file that belongs to another
// user than root and the folder's owner. Elsewhere another user's file is one in a folder that the
// user chose to share with them (and it is never taken over: its owner is kept or the save fails).
bool IsPlanted(FileOperations& files, const Directory& directory, const Entry& file) {
    constexpr std::uint32_t kSticky = 01000;
    if (file.ownedByUser || file.owner == kRoot) return false;
    const Entry folder = files.Look(directory, ".");
    return (folder.mode & kSticky) != 0 && file.owner != folder.owner;
}

}  // namespace

FoundFile::FoundFile(FileOperations& files, const std::string& name)
    : files_(files), directory_(files.OpenWorkingDirectory()), name_(name) {
    try {
        // The parts still to walk, the next one first: a link's target takes its place, so that
        // every link on the way, a directory's as well as the file's, is looked at and followed
        // only when it is the user's own. The links are counted over the whole walk.
        std::deque<std::filesystem::path> parts{std::filesystem::path(name)};
        int links = 0;
        const auto enter = [&](const std::filesystem::path& directory) {
            const Directory next = files.OpenDirectory(directory_, directory);
            files.CloseDirectory(std::exchange(directory_, next));
        };
        while (!parts.empty()) {
            const std::filesystem::path part = std::move(parts.front());
            parts.pop_front();
            const bool last = parts.empty();
            const std::string text = part.string();
            if (text.empty() || text == "." || text == "..") {
                // The file's own name must name a file; a directory part just moves the walk.
                if (last) Throw(std::errc::is_a_directory);
                if (text == "..") enter("..");
                continue;
            }
            entry_ = files.Look(directory_, text);
            if (entry_.kind == EntryKind::Link) {
                // Root may change anything on the way anyway: its links (/var/run -> /run, /home
                // -> var/home) are trusted as the user's own are.
                if (!entry_.ownedByUser && entry_.owner != kRoot)
                    throw std::system_error(FileError::ForeignLink);
                if (++links > kMaxLinks) Throw(std::errc::too_many_symbolic_link_levels);
                const std::filesystem::path& target = entry_.linkTarget;
                if (target.empty()) Throw(std::errc::no_such_file_or_directory);
                if (target.has_root_path()) enter(target.root_path());
                const std::filesystem::path relative = target.relative_path();
                std::vector<std::filesystem::path> targetParts(relative.begin(), relative.end());
                // "a/b/" ends in an empty part, and so does "/": the target is a directory.
                if (relative.empty()) targetParts.emplace_back();
                parts.insert(parts.begin(), targetParts.begin(), targetParts.end());
                continue;
            }
            if (last) {
                name_ = text;
                if (entry_.kind == EntryKind::Regular && IsPlanted(files, directory_, entry_))
                    throw std::system_error(FileError::ForeignFile);
                return;
            }
            if (entry_.kind == EntryKind::Missing) Throw(std::errc::no_such_file_or_directory);
            if (entry_.kind != EntryKind::Directory) Throw(std::errc::not_a_directory);
            enter(part);
        }
    } catch (...) {
        files.CloseDirectory(directory_);
        throw;
    }
}

FoundFile::~FoundFile() {
    files_.CloseDirectory(directory_);
}

std::string NewFileName(std::string_view name) {
    return std::string(name) + "." + RandomHex() + ".tmp";
}

bool IsNewFileName(std::string_view candidate, std::string_view name) {
    constexpr std::string_view suffix = ".tmp";
    if (candidate.size() != name.size() + 1 + 16 + suffix.size()) return false;
    if (!candidate.starts_with(name) || candidate[name.size()] != '.' ||
        !candidate.ends_with(suffix))
        return false;
    const std::string_view hex = candidate.substr(name.size() + 1, 16);
    return hex.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

void ReplaceFile(FileOperations& files, const std::string& name, std::string_view bytes) {
    const FoundFile file(files, name);
    const Directory& directory = file.Folder();
    const Entry& old = file.Found();
    std::optional<std::string> accessList;
    switch (old.kind) {
        case EntryKind::Missing:
            break;
        case EntryKind::Regular:
            if ((old.mode & 0222) == 0) Throw(std::errc::permission_denied);
            // Another user's file that has other names as well: the new file would keep its owner
            // without its permissions (see TakesOldFilesOwn), a file of that user's with access
            // they never gave it. It stays that user's to replace.
            if (!old.ownedByUser && !TakesOldFilesOwn(old))
                Throw(std::errc::operation_not_permitted);
            accessList = OldAccessList(files, file);
            break;
        case EntryKind::Directory:
            Throw(std::errc::is_a_directory);
        default:
            throw std::system_error(FileError::NotRegularFile);
    }

    // Before anything is named: a new file named in an append-only directory could never be
    // removed again, and no rename could take it away either.
    const DirectoryState state = files.StateOf(directory);
    ThrowIfGone(state);
    if (state.appendOnly) throw std::system_error(FileError::AppendOnlyFolder);

    RemoveStaleNewFiles(files, directory, file.Name());

    std::error_code oldFileLeft;
    try {
        try {
            oldFileLeft = WriteAndPutInPlace(files, file, accessList, bytes, /*unnamed=*/true);
        } catch (const NoWayToName&) {
            oldFileLeft = WriteAndPutInPlace(files, file, accessList, bytes, /*unnamed=*/false);
        }
    } catch (const std::system_error& failure) {
        // Whatever step found the directory gone says so in its own way (ENOENT, or EPERM for an
        // unnamed file): the reason is the same.
        if (failure.code().category() != FileErrorCategory()) ThrowIfGone(files.StateOf(directory));
        throw;
    }
    // The new bytes have the name now: what fails from here says so, with the system's reason kept
    // for whoever wants it.
    try {
        files.FlushDirectory(directory);
    } catch (const std::system_error& failure) {
        throw std::system_error(FileError::SavedNotFlushed, failure.code().message());
    }
    if (oldFileLeft) throw std::system_error(FileError::OldFileLeft, oldFileLeft.message());
}

}  // namespace corvalin
