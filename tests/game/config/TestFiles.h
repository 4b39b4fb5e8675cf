// Files of the configuration tests: written by the test, or the shipped data of the tree.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace configtest {

inline void writeFile(const std::string& path, const std::string& text) {
    const std::filesystem::path p(path);
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::filesystem::path shippedData() {
    return std::filesystem::path(BRK_SOURCE_DIR) / "data";
}

} // namespace configtest
