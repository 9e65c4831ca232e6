#pragma once

// A file system in memory, for the rate file's fuzz target: one folder, whose every call the fuzz
// input may make fail or race (another user's link, a pipe or a file put in the place of the rate
// file's name, or the name taken away, just as the call comes). It checks, as the calls come and
// once the save has ended, that the save only ever creates and removes its own new files, never
// replaces what a race put in the file's place, leaves the old file untouched or replaced whole,
// and closes every descriptor it opened.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "FileOperations.h"
#include "FuzzCheck.h"
#include "ReplaceFile.h"

namespace corvalin::fuzz {

class FakeFiles : public FileOperations {
  public:
    struct Node {
        EntryKind kind = EntryKind::Regular;
        std::string bytes;
        std::uint32_t mode = 0644;
        bool ownedByUser = true;
        std::string linkTarget;
        std::uint64_t inode = 0;
        std::uint64_t hardLinks = 1;
        std::optional<std::string> accessList;
        bool ownerGiven = false;  // SetOwner was called on it
        bool ours = false;        // made by the save
        bool stale = false;       // a new file left by an earlier save
    };
    using NodePtr = std::shared_ptr<Node>;

    // `decisions`: one byte is taken at each call; past their end every call just works.
    explicit FakeFiles(std::string_view decisions) : decisions_(decisions) {}

    // The folder as the save finds it, chosen by the next decision; the old file holds `oldBytes`.
    void Populate(std::string_view oldBytes) {
        const int shape = Next() % 8;
        auto regular = [&](std::string bytes, bool mine) {
            auto node = MakeNode(EntryKind::Regular);
            node->bytes = std::move(bytes);
            node->ownedByUser = mine;
            return node;
        };
        switch (shape) {
            case 0:
                break;  // no file
            case 1:
                entries_["Vat.dat"] = MakeNode(EntryKind::Directory);
                break;
            case 2:
                entries_["Vat.dat"] = Link("a", true);
                entries_["a"] = regular(std::string(oldBytes), true);
                break;
            case 3:
                entries_["Vat.dat"] = Link("secret", false);
                entries_["secret"] = regular("20\r\n", false);
                break;
            case 4:
                entries_["Vat.dat"] = MakeNode(EntryKind::Other);
                break;
            case 5:
                entries_["Vat.dat"] = regular(std::string(oldBytes), true);
                entries_["Vat.dat"]->mode = 0444;
                break;
            case 6:
                // A hard link to a file of the user's that another user may write, planted there.
                entries_["Vat.dat"] = regular(std::string(oldBytes), true);
                entries_["Vat.dat"]->mode = 0666;
                entries_["Vat.dat"]->hardLinks = 2;
                entries_["Vat.dat"]->accessList = "the other names' list";
                break;
            default:
                entries_["Vat.dat"] = regular(std::string(oldBytes), true);
                if (Next() % 2 == 0) entries_["Vat.dat"]->accessList = "the rate file's list";
                break;
        }
        entries_["notes"] = regular("not the rate", true);
        if (Next() % 2 == 0) {
            auto stale = regular("17\r\n", true);
            stale->stale = true;
            entries_["Vat.dat.0123456789abcdef.tmp"] = stale;
        }
        expected_ = entries_;
        for (const auto& [name, node] : entries_) {
            bytesAtStart_[node.get()] = node->bytes;
            wereAt_[name].insert(node);
        }
    }

    // The checks once a save of `bytes` has ended, whether it succeeded or not.
    void CheckAfterSave(std::string_view bytes, bool saved) {
        Require(open_.empty(), "every file the save opened is closed");
        Require(openDirectories_ == 0, "every directory the save opened is closed");
        bool replaced = false;
        std::set<std::string> names;
        for (const auto& [name, node] : entries_) names.insert(name);
        for (const auto& [name, node] : expected_) names.insert(name);
        for (const std::string& name : names) {
            const NodePtr now = Find(entries_, name);
            const NodePtr before = Find(expected_, name);
            if (ourNames_.count(name) != 0) {
                // Left only where the swap back failed, holding what was swapped out, or where the
                // system refused to remove it, which a save that succeeded never leaves unsaid.
                Require(now == nullptr || swapBackFailed_ || (removeFailed_ && !saved),
                        "no new file is left behind", name + ": " + trace_);
                continue;
            }
            if (now == before) {
                Require(now == nullptr || now->bytes == bytesAtStart_[now.get()],
                        "a file the save did not replace keeps its bytes", name);
                continue;
            }
            if (now == nullptr && before != nullptr && before->stale) continue;
            // What a swap back found its name taken away for is put back under it.
            if (now != nullptr && !now->ours && swapBackTried_ && wereAt_[name].count(now) != 0)
                continue;
            Require(now != nullptr && now->ours, "only the save's own new file takes a name",
                    name + ": " + trace_);
            Require(now->bytes == bytes, "the new file takes the name whole", name);
            Require(before == nullptr || before->kind == EntryKind::Regular || swapBackFailed_,
                    "what a race put in the file's place is never replaced", name);
            if (before != nullptr && before->hardLinks > 1) {
                Require(now->mode == DefaultMode() && !now->ownerGiven && !now->accessList,
                        "a file of other names gives the new file nothing of its own", name);
            } else if (before != nullptr && before->kind == EntryKind::Regular &&
                       !swapBackFailed_) {
                // (Where the swap back failed, what took the name meanwhile is replaced.)
                Require(now->accessList == before->accessList,
                        "the new file has the old file's access list, or none as it had none",
                        name + ": " + trace_);
            }
            replaced = true;
        }
        // A race after the rename may take the name again: the new file had it, all the same.
        if (saved)
            Require(replaced || tookTheName_, "a save that succeeded has replaced the file",
                    trace_);
    }

    Directory OpenWorkingDirectory() override { return Directory{kFolder, "."}; }
    Directory OpenDirectory(const Directory&, const std::filesystem::path& path) override {
        Note("OpenDirectory");
        Enter(true);
        if (path != "..")
            throw std::system_error(ENOENT, std::generic_category(), "open directory");
        ++openDirectories_;
        return Directory{kFolder + 1, ".."};
    }
    void CloseDirectory(const Directory& directory) noexcept override {
        if (directory.handle != kFolder) --openDirectories_;
    }
    Entry Look(const Directory&, const std::string& name) override {
        Note("Look");
        Enter(true);
        const NodePtr node = Find(entries_, name);
        lastLook_[name] = node;
        return EntryOf(node);
    }
    Entry LookAt(int file) override {
        Note("LookAt");
        Enter(false);
        return EntryOf(Opened(file).node);
    }
    static Entry EntryOf(const NodePtr& node) {
        Entry entry;
        if (!node) return entry;
        entry.kind = node->kind;
        entry.ownedByUser = node->ownedByUser;
        entry.owner = node->ownedByUser ? 0 : 65534;
        entry.mode = node->mode;
        entry.hardLinks = node->hardLinks;
        entry.linkTarget = node->linkTarget;
        entry.secondsSinceModified = node->stale ? 3600 : 0;
        entry.device = 1;
        entry.inode = node->inode;
        return entry;
    }
    int OpenRegular(const Directory&, const std::string& name, bool forUpdate) override {
        Note("OpenRegular");
        Enter(true);
        const NodePtr node = Find(entries_, name);
        if (!node) Fail(ENOENT);
        if (node->kind == EntryKind::Link) Fail(ELOOP);
        if (node->kind != EntryKind::Regular) throw std::system_error(FileError::NotRegularFile);
        if (forUpdate && (node->mode & 0200) == 0) Fail(EACCES);
        return OpenOn(node);
    }
    std::size_t Read(int file, char* buffer, std::size_t size) override {
        Enter(false);
        OpenFile& open = Opened(file);
        const std::size_t count = std::min(size, open.node->bytes.size() - open.position);
        std::copy_n(open.node->bytes.data() + open.position, count, buffer);
        open.position += count;
        return count;
    }
    int CreateUnnamed(const Directory&) override {
        Note("CreateUnnamed");
        if (Next() % 2 == 0)
            throw std::system_error(std::make_error_code(std::errc::not_supported));
        Enter(true);
        auto node = MakeNode(EntryKind::Regular);
        node->ours = true;
        return OpenOn(node);
    }
    int CreateNew(const Directory&, const std::string& name) override {
        Note("CreateNew");
        Require(IsOurName(name), "a new file is only ever created under a new file's name", name);
        Enter(true);
        if (Find(entries_, name)) Fail(EEXIST);
        auto node = MakeNode(EntryKind::Regular);
        node->ours = true;
        node->mode = 0600;
        entries_[name] = node;
        ourNames_.insert(name);
        return OpenOn(node);
    }
    std::uint32_t DefaultMode() override { return 0644; }
    std::uint32_t ModeOf(int file) override {
        Note("ModeOf");
        Enter(false);
        return Opened(file).node->mode;
    }
    DirectoryState StateOf(const Directory&) override {
        Note("StateOf");
        DirectoryState state;
        const std::uint8_t decision = Next();
        state.removed = decision == 0xFF;
        state.appendOnly = decision == 0xFE;
        return state;
    }
    void WriteAll(int file, std::string_view bytes) override {
        Note("WriteAll");
        OpenFile& open = Opened(file);
        if (const int error = Failure()) {
            // Part of the bytes may have gone before the failure.
            open.node->bytes.append(bytes.substr(0, bytes.size() / 2));
            Fail(error);
        }
        open.node->bytes.append(bytes);
    }
    void SetOwner(int file, std::uint32_t, std::uint32_t) override {
        Note("SetOwner");
        OpenFile& open = Opened(file);
        Enter(true);
        open.node->ownerGiven = true;
    }
    std::optional<std::string> AccessList(int file) override {
        Note("AccessList");
        Enter(false);
        return Opened(file).node->accessList;
    }
    void SetAccessList(int file, const std::optional<std::string>& list) override {
        Note("SetAccessList");
        OpenFile& open = Opened(file);
        Enter(true);
        open.node->accessList = list;
    }
    void SetMode(int file, std::uint32_t mode) override {
        Note("SetMode");
        OpenFile& open = Opened(file);
        Enter(true);
        open.node->mode = mode;
    }
    void FlushFile(int file) override {
        Note("FlushFile");
        Opened(file);
        Enter(true);
    }
    void Link(int file, const Directory&, const std::string& name) override {
        Note("Link");
        Require(IsOurName(name), "a new file is only ever linked in under a new file's name", name);
        OpenFile& open = Opened(file);
        Enter(true);
        if (Find(entries_, name)) Fail(EEXIST);
        entries_[name] = open.node;
        ourNames_.insert(name);
    }
    void Close(int file) override {
        Note("Close");
        Opened(file);
        open_.erase(file);
        if (const int error = Failure()) Fail(error);  // closed all the same
    }
    void Rename(const Directory&, const std::string& from, const std::string& to) override {
        Note("Rename");
        // No race here: the moment between the last look and a plain rename is the one window
        // that a file system without renameat2's flags leaves.
        CheckRename(from);
        if (const int error = Failure()) Fail(error);
        const NodePtr replaced = Find(entries_, to);
        Require(replaced == Find(lastLook_, to), "a plain rename replaces only what was looked at",
                to);
        Move(from, to);
    }
    void RenameNoReplace(const Directory&, const std::string& from,
                         const std::string& to) override {
        Note("RenameNoReplace");
        CheckRename(from);
        if (Next() % 4 == 0)
            throw std::system_error(std::make_error_code(std::errc::not_supported));
        Enter(true);
        if (Find(entries_, to)) Fail(EEXIST);
        Move(from, to);
    }
    void Exchange(const Directory&, const std::string& from, const std::string& to) override {
        Note("Exchange");
        CheckRename(from);
        const bool back = exchanged_;
        if (!back && Next() % 4 == 0)
            throw std::system_error(std::make_error_code(std::errc::not_supported));
        // A swap back that fails leaves what was swapped out under the new file's name.
        if (back) swapBackFailed_ = swapBackTried_ = true;
        Enter(!back);
        const NodePtr a = Find(entries_, from);
        const NodePtr b = Find(entries_, to);
        if (!a || !b) Fail(ENOENT);
        if (back) swapBackFailed_ = false;
        // The old file, as the save's last look at the name found it, may now go under the new
        // file's name.
        if (!back) oldFile_ = Find(lastLook_, to);
        entries_[from] = b;
        entries_[to] = a;
        if (a->ours) tookTheName_ = true;
        exchanged_ = !back;
    }
    void FlushDirectory(const Directory&) override {
        Note("FlushDirectory");
        Enter(false);
    }
    std::error_code Remove(const Directory&, const std::string& name) noexcept override {
        Note("Remove");
        const NodePtr node = Find(entries_, name);
        if (!node) return {};
        if (const int error = Failure()) {
            Note("(fails)");
            removeFailed_ = true;
            return {error, std::generic_category()};
        }
        Require(ourNames_.count(name) != 0 || (node->stale && IsNewFileName(name, "Vat.dat")),
                "only new files are removed", name);
        // Only where another user took the name from the new file itself (which needs a folder
        // where others may remove the user's files) can the swap back bring that user's own thing
        // under the new file's name: no unlink by descriptor exists to tell it apart.
        Require(
            (node->kind == EntryKind::Regular && (node->ours || node->stale || node == oldFile_)) ||
                (tookFromNewFile_ && !node->ours),
            "what is removed is the save's own new file, a stale one, or the old file",
            name + ": " + trace_);
        entries_.erase(name);
        if (node->stale) expected_.erase(name);
        return {};
    }
    std::vector<std::string> Names(const Directory&) override {
        std::vector<std::string> names;
        for (const auto& [name, node] : entries_) names.push_back(name);
        return names;
    }

    // The calls so far, for the report of a broken property.
    const std::string& Trace() const { return trace_; }

  private:
    static constexpr int kFolder = 1000;
    void Note(const char* call) noexcept {
        try {
            trace_.append(call).append(" ");
        } catch (...) {
        }
    }
    struct OpenFile {
        NodePtr node;
        std::size_t position = 0;
    };

    std::uint8_t Next() {
        // Past the end: no failure, no race, every flag of renameat2 there, no unnamed files.
        if (at_ >= decisions_.size()) return 0x82;
        return static_cast<std::uint8_t>(decisions_[at_++]);
    }
    // An error number to fail with, or 0.
    int Failure() {
        const std::uint8_t decision = Next();
        if (decision % 16 != 0) return 0;
        constexpr int kErrors[] = {EIO, ENOSPC, EACCES, EPERM, ENOENT, EEXIST, ENOSYS, EOPNOTSUPP};
        return kErrors[(decision / 16) % 8];
    }
    [[noreturn]] void Fail(int error) {
        Note(("(fails " + std::to_string(error) + ")").c_str());
        throw std::system_error(error, std::generic_category(), "fake");
    }
    // A call's decision: fail, race (another user changes the file's name), or go on.
    void Enter(bool mayRace) {
        const std::uint8_t decision = Next();
        if (decision % 16 == 0) {
            constexpr int kErrors[] = {EIO,    ENOSPC, EACCES,     EPERM,
                                       ENOENT, ENOSYS, EOPNOTSUPP, EINTR};
            Fail(kErrors[(decision / 16) % 8]);
        }
        if (decision % 16 == 1 && mayRace) Race(decision / 16);
    }
    void Race(int how) {
        Note(("(race " + std::to_string(how % 4) + ")").c_str());
        NodePtr node;
        switch (how % 4) {
            case 0:
                node = Link("secret", false);
                break;
            case 1:
                node = MakeNode(EntryKind::Other);
                node->ownedByUser = false;
                break;
            case 2:
                node = MakeNode(EntryKind::Regular);
                node->bytes = "99\r\n";
                node->ownedByUser = false;
                bytesAtStart_[node.get()] = node->bytes;
                break;
            default:
                break;  // the name taken away
        }
        for (const std::string name : {"Vat.dat", "a"}) {
            if (const NodePtr there = Find(entries_, name); there && there->ours)
                tookFromNewFile_ = true;
            if (node) {
                entries_[name] = node;
                expected_[name] = node;
                wereAt_[name].insert(node);
            } else {
                entries_.erase(name);
                expected_.erase(name);
            }
        }
    }
    NodePtr MakeNode(EntryKind kind) {
        auto node = std::make_shared<Node>();
        node->kind = kind;
        node->inode = ++inodes_;
        bytesAtStart_[node.get()] = "";
        keep_.push_back(node);
        return node;
    }
    NodePtr Link(std::string target, bool mine) {
        auto node = MakeNode(EntryKind::Link);
        node->linkTarget = std::move(target);
        node->ownedByUser = mine;
        return node;
    }
    static NodePtr Find(const std::map<std::string, NodePtr>& entries, const std::string& name) {
        const auto found = entries.find(name);
        return found == entries.end() ? nullptr : found->second;
    }
    int OpenOn(const NodePtr& node) {
        const int file = nextFile_++;
        open_[file] = OpenFile{node};
        return file;
    }
    OpenFile& Opened(int file) {
        const auto found = open_.find(file);
        Require(found != open_.end(), "only open files are used");
        return found->second;
    }
    static bool IsOurName(const std::string& name) {
        return IsNewFileName(name, "Vat.dat") || IsNewFileName(name, "a");
    }
    void CheckRename(const std::string& from) {
        Require(ourNames_.count(from) != 0, "only a new file is renamed", from);
    }
    void Move(const std::string& from, const std::string& to) {
        const NodePtr node = Find(entries_, from);
        if (!node) Fail(ENOENT);
        entries_.erase(from);
        entries_[to] = node;
        if (node->ours) tookTheName_ = true;
    }

    std::string_view decisions_;
    std::size_t at_ = 0;
    std::map<std::string, NodePtr> entries_;
    std::map<std::string, NodePtr> expected_;  // the folder as the races alone would leave it
    std::map<const Node*, std::string> bytesAtStart_;
    std::vector<NodePtr> keep_;
    std::set<std::string> ourNames_;
    std::map<int, OpenFile> open_;
    int nextFile_ = 10;
    int openDirectories_ = 0;
    std::uint64_t inodes_ = 0;
    std::map<std::string, NodePtr> lastLook_;  // what each name stood for at its last look
    NodePtr oldFile_;  // what the name stood for at its last look before the swap
    bool exchanged_ = false;
    bool swapBackFailed_ = false;
    bool swapBackTried_ = false;
    bool removeFailed_ = false;     // the system refused to remove a name
    bool tookTheName_ = false;      // the new file had the file's name at some time
    bool tookFromNewFile_ = false;  // a race took the name while the new file had it
    std::map<std::string, std::set<NodePtr>> wereAt_;  // what each name stood for at some time
    std::string trace_;
};

}  // namespace corvalin::fuzz
