// The characters the build generates (the staging folder of anim.pak), copied into the
// working folder's "anim" for a test that loads one; the test removes what it got back.
// Needs BRK_PACKS_DIR.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace testsupport {

// Copies anim/<name>.xml, its skeleton and clips; returns the copied paths.
inline std::vector<std::filesystem::path> copyBuiltCharacter(const std::string& name) {
    namespace fs = std::filesystem;
    std::vector<fs::path> copied;
    fs::create_directories("anim");
    for (const auto& entry : fs::directory_iterator(fs::path(BRK_PACKS_DIR) / ".." / "anim-staging")) {
        const std::string file = entry.path().filename().string();
        if (file != name + ".xml" && file != name + ".skel" && file.rfind(name + "_", 0) != 0)
            continue;
        fs::copy_file(entry.path(), fs::path("anim") / file, fs::copy_options::overwrite_existing);
        copied.push_back(fs::path("anim") / file);
    }
    return copied;
}

inline void removeFiles(const std::vector<std::filesystem::path>& files) {
    std::error_code ignored;
    for (const std::filesystem::path& file : files)
        std::filesystem::remove(file, ignored);
}

} // namespace testsupport
