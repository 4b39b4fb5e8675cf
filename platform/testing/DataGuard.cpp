#include "plat/testing/DataGuard.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace plat::testing {

namespace fs = std::filesystem;

DataGuard::DataGuard(std::string root) : root_(std::move(root)), entries_(look()) {}

std::map<std::string, DataGuard::Entry> DataGuard::look() const {
    std::map<std::string, Entry> entries;
    std::error_code error;
    // Links are listed, never followed.
    for (fs::recursive_directory_iterator it(root_, error), end; !error && it != end; it.increment(error)) {
        struct stat st {};
        if (lstat(it->path().c_str(), &st) != 0)
            continue;
        Entry entry;
        entry.mode = st.st_mode;
        entry.size = S_ISDIR(st.st_mode) ? 0 : st.st_size;
        entry.modified = S_ISDIR(st.st_mode) ? 0 : st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
        entry.file = st.st_ino;
        if (S_ISLNK(st.st_mode)) {
            std::error_code unread;
            entry.target = fs::read_symlink(it->path(), unread).string();
        }
        entries[it->path().lexically_relative(root_).generic_string()] = entry;
    }
    return entries;
}

std::vector<std::string> DataGuard::changes() {
    std::map<std::string, Entry> now = look();
    std::vector<std::string> found;
    for (const auto& [path, entry] : entries_) {
        const auto same = now.find(path);
        if (same == now.end())
            found.push_back("removed: " + path);
        else if (!(same->second == entry))
            found.push_back("changed: " + path);
    }
    for (const auto& [path, entry] : now)
        if (!entries_.count(path))
            found.push_back("added: " + path);
    entries_ = std::move(now);
    return found;
}

} // namespace plat::testing
