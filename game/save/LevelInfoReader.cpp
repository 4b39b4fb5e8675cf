#include "game/save/LevelInfoReader.h"

#include "game/save/SaveFileHeader.h"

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

// The largest blocks a save holds: a 2048x2048 preview and a long mod list.
constexpr uint64_t maxPictureBytes = 16u << 20;
constexpr uint64_t maxInfoBytes = 4u << 20;

// Whether a block of the header lies inside the file and within its maximum; logs when not.
bool blockFits(const char* what, uint64_t offset, uint64_t size, uint64_t fileLength, uint64_t maximum) {
    if (size <= maximum && offset <= fileLength && size <= fileLength - offset)
        return true;
    QLOG(0) << "LevelInfoReader: " << what << " block of " << size << " bytes at " << offset
            << " does not fit the file of " << fileLength << " bytes";
    return false;
}

} // namespace

bool LevelInfoReader::loadFileLevelInfo(const std::wstring& path, uint8_t** picture) {
    std::ifstream file(wideToUtf8(path), std::ios::binary);
    if (!file)
        return false;
    SaveFileHeader header{};
    header.init();
    if (!header.read(file))
        return false;
    file.clear();
    file.seekg(0, std::ios::end);
    const uint64_t fileLength = static_cast<uint64_t>(static_cast<int64_t>(file.tellg()));
    pictureBytes = 0;
    if (picture) {
        delete[] *picture;
        *picture = nullptr;
        // A picture past the file's end or too large is left out, as one that cannot be allocated.
        if (blockFits("picture", header.pictureOffset, header.pictureSize, fileLength, maxPictureBytes))
            *picture = checkedAllocate(header.pictureSize);
        if (*picture) {
            pictureBytes = header.pictureSize;
            // A file cut short while reading leaves black pixels, not stale memory.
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
    if (!blockFits("info", header.infoOffset, header.infoSize, fileLength, maxInfoBytes))
        return false;
    file.clear();
    file.seekg(header.infoOffset);
    infoBytes_.reset(checkedAllocate(header.infoSize));
    if (!infoBytes_)
        return false;
    file.read(reinterpret_cast<char*>(infoBytes_.get()), header.infoSize);
    // Only the bytes read are parsed, never the rest of the buffer.
    const size_t got = file.gcount() > 0 ? static_cast<size_t>(file.gcount()) : 0;
    return static_cast<bool>(doc.load_buffer(infoBytes_.get(), got, pugi::parse_default,
                                              pugi::encoding_utf16_le));
}

} // namespace QNL
