// A mod's file for the mod readers, which find their mods under "mods" in the working folder:
// written to "mods/m" there (tools/run-fuzz.sh runs each target in a scratch folder of its own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzzmods {

inline void writeModFile(const char* name, const uint8_t* data, size_t size) {
    static const bool made = std::filesystem::create_directories("mods/m") || true;
    static_cast<void>(made);
    std::ofstream(std::string("mods/m/") + name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace fuzzmods
