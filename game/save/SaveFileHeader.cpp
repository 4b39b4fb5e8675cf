#include "game/save/SaveFileHeader.h"

#include <cstddef>
#include <cstring>

namespace {

// Reads the record's bytes [from, to) from the stream's position on; the stream is not checked.
void readBytes(std::istream& file, SaveFileHeader& header, size_t from, size_t to) {
    file.read(reinterpret_cast<char*>(&header) + from, static_cast<std::streamsize>(to - from));
}

} // namespace

void SaveFileHeader::init() {
    std::memset(this, 0, sizeof(*this));
    version = currentVersion;
}

bool SaveFileHeader::read(std::istream& file) {
    file.seekg(0, std::ios::end);
    const uint64_t length = static_cast<uint64_t>(static_cast<int64_t>(file.tellg()));
    file.seekg(0, std::ios::beg);
    if (file.fail() || length < size)
        return false;

    readBytes(file, *this, 0, 4);
    valid = version >= oldestReadableVersion && version <= currentVersion ? 1 : 0;
    if (!valid)
        return false;

    // Every accepted version has the groups of versions 3 and 4.
    readBytes(file, *this, 4, offsetof(SaveFileHeader, roads)); // picture to reserved
    readBytes(file, *this, offsetof(SaveFileHeader, roads), offsetof(SaveFileHeader, heights));
    readBytes(file, *this, offsetof(SaveFileHeader, heights), offsetof(SaveFileHeader, clayDeposits));
    readBytes(file, *this, offsetof(SaveFileHeader, clayDeposits), offsetof(SaveFileHeader, userMaps));
    if (version >= 6)
        readBytes(file, *this, offsetof(SaveFileHeader, userMaps), offsetof(SaveFileHeader, statistics));
    if (version >= 7)
        readBytes(file, *this, offsetof(SaveFileHeader, statistics), offsetof(SaveFileHeader, valid));

    // Every offset lies inside a file of 4 GiB or more.
    const auto inside = [length](uint32_t offset) {
        return length >= (uint64_t(1) << 32) || offset < length;
    };
    for (uint32_t offset : {pictureOffset, infoOffset, level.offset, fishes.offset, heights.offset,
                            textures.offset, roads.offset, stoneRoads.offset})
        if (!inside(offset))
            return false;
    if (oreDeposits.unpackedSize != 0 && !inside(oreDeposits.offset))
        return false;
    if (version == 4 && (!inside(clayDeposits.offset) || !inside(stoneDeposits.offset)))
        return false;
    if (version >= 6 && userMaps.unpackedSize != 0 && !inside(userMaps.offset))
        return false;
    if (version >= 7 && statistics.unpackedSize != 0 && !inside(statistics.offset))
        return false;
    return true;
}
