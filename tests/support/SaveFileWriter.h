// A save file as the load window lists it: the header of the current version, the picture's
// bytes and the information document in UTF-16.
#pragma once

#include <game/save/SaveFileHeader.h>

#include <engine/core/StringUtils.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

inline void writeSaveFile(const std::string& path, const std::string& infoXml,
                          const std::string& picture = "\1\2\3\4") {
    // The document's UTF-8 as UTF-16 little-endian units.
    std::string utf16;
    const auto unit = [&](uint32_t u) {
        utf16 += static_cast<char>(u & 0xFF);
        utf16 += static_cast<char>(u >> 8);
    };
    for (const wchar_t c : QNL::utf8ToWide(infoXml)) {
        const uint32_t code = static_cast<uint32_t>(c);
        if (code < 0x10000) {
            unit(code);
        } else {
            unit(0xD800 + ((code - 0x10000) >> 10));
            unit(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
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
