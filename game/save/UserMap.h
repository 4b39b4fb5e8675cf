// A prepared map imported from a map folder: its square height file turned into heights.
//
// The file holds side x side 4-byte values, row by row, as floats or signed or unsigned
// 32-bit integers. An unknown format is the one whose reading of one value in eleven spans
// least; a missing scale makes the map span at most 40 units, a missing offset puts its
// lowest twentieth under 0. A file that is unreadable, empty, not a square with the format
// unknown, of a side the land cannot have (one too large for the largest side is not even
// read), or with a height that is no number (a NaN or infinite value, or one the scale and
// offset carry beyond a float) gives an invalid map with its error.
#pragma once

#include "game/save/MapInfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QNL {

class UserMap {
public:
    // The side a height file must have: a multiple of 16 from 16 to 2048.
    static constexpr uint32_t minSide = 16;
    static constexpr uint32_t maxSide = 2048;

    // Imports the height file at path (UTF-8, through the game's file system) with the
    // options' format, scale and offset.
    UserMap(const MapInfo& info, const std::string& path);
    // A map folder: its "mapinfo.lua" read by readMapInfo, then its "map.data".
    explicit UserMap(const std::string& folder);

    // A map's "mapinfo.lua" at path (UTF-8), read in a bare state of its own. What the file
    // does not give stays unset: the format unknown, the scale and offset NaN (computed at
    // the import), the landing place invalid with a NaN position and radius. When it cannot
    // be read, "Warning. Can't load map info: " and the reason are logged and everything is unset.
    static MapInfo readMapInfo(const std::string& path);

    // Releases the previous heights, then reads the file. An unknown format (3) is detected
    // and an unset (NaN) scale or offset computed for this import only: mapInfo keeps its own.
    void loadHeightMap(int32_t format, const std::wstring& path, float scale, float offset);
    // Gives the heights back; size stays.
    void releaseData();

    bool isValid() const { return error.empty(); }
    // Why the file is not a map; empty for a valid one.
    const std::string& getError() const { return error; }
    // Samples per side; 0 for an invalid map.
    uint32_t getSize() const { return size; }
    // size x size heights, offset + scale x value, row by row.
    const std::vector<float>& getHeights() const { return data; }
    // The options as read or given.
    const MapInfo& getMapInfo() const { return mapInfo; }
    MapInfo& getMapInfo() { return mapInfo; }

private:
    std::vector<float> data;
    uint32_t size = 0;
    MapInfo mapInfo;
    std::string error;
};

} // namespace QNL
