// Watches a folder tree that tests must leave as they found it (the source tree's data).
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace plat::testing {

class DataGuard {
public:
    // Takes the tree's state now; a missing root is an empty tree.
    explicit DataGuard(std::string root);

    // The entries added, removed or changed (kind, size, modification time, file, link target)
    // since the last look, as "added: ", "removed: " or "changed: " and the path under the root;
    // the state now becomes the one the next look compares with.
    std::vector<std::string> changes();

    const std::string& root() const { return root_; }

private:
    struct Entry {
        mode_t mode = 0;
        off_t size = 0;
        long long modified = 0;
        ino_t file = 0;
        std::string target;
        bool operator==(const Entry& other) const {
            return mode == other.mode && size == other.size && modified == other.modified &&
                   file == other.file && target == other.target;
        }
    };

    std::map<std::string, Entry> look() const;

    std::string root_;
    std::map<std::string, Entry> entries_;
};

} // namespace plat::testing
