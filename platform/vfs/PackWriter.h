// Writes ZIP packs that Trove mounts: entries in the given order, fixed time stamps and
// attributes, so the same input gives the same bytes.
#pragma once

#include <string>
#include <vector>

namespace plat::vfs {

struct PackSource {
    std::string name;  // the entry name, with "/"
    std::string file;  // a native file to copy, or empty to take bytes
    std::string bytes; // the content when file is empty
};

// Returns an empty string on success, otherwise what went wrong.
std::string writePack(const std::string& packPath, const std::vector<PackSource>& sources,
                      bool deflate = true);

} // namespace plat::vfs
