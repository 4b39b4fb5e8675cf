// Packs damaged the ways a disk or a download damages them, mounted for the readers' tests.
#pragma once

#include <plat/testing/vfs.h>
#include <plat/trove.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace testsupport {

using plat::testing::vfs::PackDamage;
using plat::testing::vfs::packDamages;
using plat::testing::vfs::PackEntry;

// Damages the pack file at the entry `target` and mounts it over the folder; Trove's answer.
inline TROVE_RESULT mountDamaged(const std::string& pack, const std::string& folder,
                                 const std::string& target, const PackDamage& damage) {
    plat::testing::vfs::damagePack(pack, target, damage);
    int checksum = 0;
    return Trove::get()->AddFolder(std::wstring(pack.begin(), pack.end()),
                                   std::wstring(folder.begin(), folder.end()), checksum);
}

// Writes the pack with the entries first.
inline TROVE_RESULT mountDamaged(const std::string& pack, const std::string& folder,
                                 const std::vector<PackEntry>& entries, const std::string& target,
                                 const PackDamage& damage) {
    plat::testing::vfs::writePack(pack, entries);
    return mountDamaged(pack, folder, target, damage);
}

#ifdef BRK_PACKS_DIR
// Copies a built pack into the working folder under a name of its own.
inline void copyBuiltPack(const std::string& builtName, const std::string& pack) {
    std::filesystem::copy_file(std::filesystem::path(BRK_PACKS_DIR) / builtName, pack,
                               std::filesystem::copy_options::overwrite_existing);
}
#endif

// Lower-case letters that deflate to well over half their count, so every damage finds room.
inline std::string randomLetters(size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::string letters(count, 'a');
    for (char& c : letters)
        c = static_cast<char>('a' + random() % 26);
    return letters;
}

// The level-2 line of a file whose pack entry cannot be read.
inline std::string unreadableEntryLine(const std::string& path, const std::string& pack,
                                       const std::string& entry) {
    return "File [" + path + "] can't be read from pack [" + pack + "] entry [" + entry + "]! Read FAILED: 3";
}

} // namespace testsupport
