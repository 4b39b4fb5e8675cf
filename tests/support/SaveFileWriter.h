// A save file as the load window lists it: the header of the current version, the picture's
// bytes and the information document in UTF-16.
#pragma once

#include <game/save/SaveFileHeader.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

inline void writeSaveFile(const std::string& path, const std::string& infoXml,
                          const std::string& picture = "\1\2\3\4") {
    std::string utf16;
    for (const char c : infoXml) {
        utf16 += c;
        utf16 += '\0';
    }
    ::SaveFileHeader header{};
    header.init();
    header.pictureOffset = ::SaveFileHeader::size;
    header.pictureSize = static_cast<uint32_t>(picture.size());
    header.infoOffset = ::SaveFileHeader::size + header.pictureSize;
    header.infoSize = static_cast<uint32_t>(utf16.size());
    const std::filesystem::path file(path);
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(&header), sizeof header)
        .write(picture.data(), static_cast<std::streamsize>(picture.size()))
        .write(utf16.data(), static_cast<std::streamsize>(utf16.size()));
}

} // namespace testsupport
