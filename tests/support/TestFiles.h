// Files that a test writes into its working folder and reads back.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testsupport {

// Writes the bytes as the whole file, making its folders first.
inline void writeFile(const std::string& path, const std::string& bytes) {
    const std::filesystem::path file(path);
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The whole file; empty when it cannot be read.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Copies the includes (".hlsli") of a shipped shader folder into "shaders/", where shader
// compiles look them up.
inline void copyShaderIncludes(const std::string& shippedShaders) {
    std::filesystem::create_directories("shaders");
    for (const auto& entry : std::filesystem::directory_iterator(shippedShaders))
        if (entry.path().extension() == ".hlsli")
            std::filesystem::copy_file(entry.path(), "shaders" / entry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
}

} // namespace testsupport
