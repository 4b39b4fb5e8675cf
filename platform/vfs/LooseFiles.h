// The loose files under Trove's root folder. Names are matched exactly first and, when the
// exact name is missing, per component without regard to case ("Textures/Grass.DDS" finds
// "textures/grass.dds"). Safe for concurrent use.
#pragma once

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

namespace plat::vfs {

// Bare names of a folder keyed by their folded form; the first spelling seen is kept.
using NameSet = std::map<std::wstring, std::wstring>;

class LooseFiles {
public:
    explicit LooseFiles(std::string root) : root_(std::move(root)) {}

    const std::string& root() const { return root_; }

    // The native path of an existing file or folder named by a normalised relative path.
    bool resolve(const std::wstring& path, std::string& native, struct stat& info);
    bool findFile(const std::wstring& path, std::string& native, struct stat& info);
    bool findFolder(const std::wstring& path, std::string& native);

    // Adds the bare names of the files and sub-folders of a native folder.
    static void list(const std::string& nativeFolder, NameSet& files, NameSet& folders);

private:
    struct FolderNames {
        struct timespec modified {};
        std::unordered_map<std::wstring, std::string> byKey;
    };

    bool matchName(const std::string& folder, const std::wstring& name, std::string& found);

    std::string root_;
    std::mutex cacheLock_;
    std::unordered_map<std::string, FolderNames> cache_;
};

} // namespace plat::vfs
