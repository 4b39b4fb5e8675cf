// Test controls of the Trove file system.
#pragma once

#include <string>
#include <vector>

namespace plat::testing::vfs {

struct PackEntry {
    std::string name; // entry name relative to the folder the pack is mounted over
    std::string bytes;
};

// Writes a ZIP pack with the entries in order (deflated, or stored when stored is true).
// Throws std::runtime_error when the pack cannot be written.
void writePack(const std::string& path, const std::vector<PackEntry>& entries, bool stored = false);

} // namespace plat::testing::vfs
