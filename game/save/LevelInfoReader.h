// Reads a save file's information document and, when asked, its preview picture straight
// from the file, without the save writer (the save and load windows' lists). One caller,
// main thread, no lock.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace QNL {

class LevelInfoReader {
public:
    // The INFO document; its root is "info". Empty until a file was read.
    pugi::xml_document doc;
    // The bytes of the picture last read into the caller's array; 0 when none was.
    uint32_t pictureBytes = 0;

    // True when the header is usable and the INFO document parsed. With picture set, the
    // caller's earlier array there is released and the picture block read into a new one
    // (4 bytes a pixel, every pixel made opaque); a picture that cannot be allocated leaves
    // the pointer null and is not fatal. The caller releases the array with delete[].
    bool loadFileLevelInfo(const std::wstring& path, uint8_t** picture);

private:
    std::unique_ptr<uint8_t[]> infoBytes_;
};

} // namespace QNL
