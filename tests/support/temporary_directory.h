/*
 * Gives a test a private place for its files and small helpers to read, write and list them.
 * Construction notes the old working directory, makes a new one and enters it; destruction leaves
 * it first and then deletes it. The working directory belongs to the whole process, so objects
 * with overlapping lives must end in the reverse order of their making.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace corvalin::testing_support {

namespace fs = std::filesystem;

// A fresh directory under the system's temporary directory, made the working directory for the
// object's life. The old working directory is restored at the end and the directory removed, even
// when a test has left parts of it read-only.
class TemporaryWorkingDirectory {
  public:
    TemporaryWorkingDirectory() : previous_(fs::current_path()), path_(MakeUnique()) {
        fs::current_path(path_);
    }
    TemporaryWorkingDirectory(const TemporaryWorkingDirectory&) = delete;
    TemporaryWorkingDirectory& operator=(const TemporaryWorkingDirectory&) = delete;
    ~TemporaryWorkingDirectory() {
        std::error_code ignored;
        // Left before the removal, since some systems refuse to delete a process's working
        // directory.
        fs::current_path(previous_, ignored);
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        // Each folder gets its rights back before the increment that steps into it, so one closed
        // to its owner can still be listed.
        for (fs::recursive_directory_iterator it(path_, ignored), end; it != end;
             it.increment(ignored)) {
            // Setting permissions follows a link and would change its target, perhaps outside this
            // directory.
            if (it->is_symlink(ignored)) continue;
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        fs::remove_all(path_, ignored);
    }

    const fs::path& Path() const noexcept { return path_; }
    const fs::path& Previous() const noexcept { return previous_; }

  private:
    static fs::path MakeUnique() {
        std::random_device device;
        for (;;) {
            const fs::path path =
                fs::temp_directory_path() /
                ("corvalin-test-" + std::to_string(device()) + std::to_string(device()));
            // False means the name is taken, so another is drawn; other failures throw. The
            // canonical form has the links in the temporary path resolved.
            if (fs::create_directory(path)) return fs::canonical(path);
        }
    }

    fs::path previous_;
    fs::path path_;
};

inline std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The names in a directory, sorted.
inline std::vector<std::string> Entries(const fs::path& directory) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace corvalin::testing_support
