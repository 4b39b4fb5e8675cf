#include "game/save/LevelInfoReader.h"

#include "game/save/FileSaveHeader.h"

#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

#include <cstring>
#include <fstream>
#include <new>

namespace QNL {

namespace {

// An allocation that fails for lack of memory logs and gives null; the read goes on.
uint8_t* checkedAllocate(uint32_t count) {
    try {
        return new uint8_t[count];
    } catch (const std::bad_alloc& e) {
        QLOG(0) << "bad_alloc caught: " << e.what() << " [in LevelInfoReader::loadFileLevelInfo] count=" << count
                << " (" << count << " bytes total)";
    } catch (...) {
        QLOG(3) << "Error! CHECKED_NEW [in LevelInfoReader::loadFileLevelInfo] count=" << count << " (" << count
                << " bytes total)";
        stopProgram();
    }
    return nullptr;
}

} // namespace

bool LevelInfoReader::loadFileLevelInfo(const std::wstring& path, uint8_t** picture) {
    std::ifstream file(wideToUtf8(path), std::ios::binary);
    if (!file)
        return false;
    FileSaveHeader header{};
    header.init();
    if (!header.read(file))
        return false;
    pictureBytes = 0;
    if (picture) {
        delete[] *picture;
        *picture = checkedAllocate(header.pictureSize);
        if (*picture) {
            pictureBytes = header.pictureSize;
            // A file cut short leaves black pixels, not stale memory.
            std::memset(*picture, 0, header.pictureSize);
            file.clear();
            file.seekg(header.pictureOffset);
            file.read(reinterpret_cast<char*>(*picture), header.pictureSize);
            for (uint32_t i = 3; i < header.pictureSize; i += 4)
                (*picture)[i] = 255;
        }
    }
    doc.reset();
    infoBytes_.reset();
    file.clear();
    file.seekg(header.infoOffset);
    infoBytes_.reset(checkedAllocate(header.infoSize));
    if (!infoBytes_)
        return false;
    file.read(reinterpret_cast<char*>(infoBytes_.get()), header.infoSize);
    return static_cast<bool>(
        doc.load_buffer(infoBytes_.get(), header.infoSize, pugi::parse_default, pugi::encoding_utf16_le));
}

} // namespace QNL
