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

// The parts of a pack file that damage can hit, as seen from one of its entries.
enum class PackPart {
    entryData,     // the entry's compressed bytes
    localHeader,   // the entry's local header, its name included
    centralRecord, // the entry's record in the central directory, its name included
    wholePack,
};

// One way a disk or a download damages a pack: bits flipped at a byte of a part, or the pack
// cut short there. `at` counts from the part's start, or from its end when negative.
struct PackDamage {
    const char* what;
    PackPart part;
    long at;
    bool cut;
    // Whether Trove still mounts the damaged pack; when it does, reading the entry fails.
    bool mounts;
};

// Flipped bits in the entry's data, in its local header and in its central-directory record,
// and cuts at several points; each aimed at an entry of at least 32 compressed bytes.
const std::vector<PackDamage>& packDamages();

// Damages the pack file (one without a comment) at the entry. Throws std::runtime_error when
// the file cannot be read or written, or the entry is not in it.
void damagePack(const std::string& path, const std::string& entry, const PackDamage& damage);

// Takes down every mount of the pack file, as a test that mounted it leaves the file system.
void unmount(const std::string& pack);

} // namespace plat::testing::vfs
