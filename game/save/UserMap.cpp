#include "game/save/UserMap.h"

#include <engine/core/FS.h>
#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace QNL {

namespace usermap {

double rawValue(uint32_t bits, int32_t format) {
    switch (format) {
    case HEIGHTMAP_FORMAT_FLOAT: {
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    case HEIGHTMAP_FORMAT_INT32:
        return static_cast<int32_t>(bits);
    case HEIGHTMAP_FORMAT_UINT32:
        return bits;
    default:
        return 0.0;
    }
}

// Largest minus smallest of the values read in the format; a range that is not a number
// (float bits of integer data) counts as none at all.
double valueRange(const std::vector<uint32_t>& values, int32_t format) {
    double low = rawValue(values.front(), format), high = low;
    for (const uint32_t bits : values) {
        const double value = rawValue(bits, format);
        if (std::isnan(value))
            return std::numeric_limits<double>::infinity();
        low = std::min(low, value);
        high = std::max(high, value);
    }
    return high - low;
}

// The format whose reading of one value in eleven spans the least; the earlier on a tie.
int32_t detectFormat(const std::vector<uint32_t>& raw) {
    std::vector<uint32_t> sample{raw.front()};
    for (size_t i = 1; i < raw.size(); i += 11)
        sample.push_back(raw[i]);
    int32_t best = HEIGHTMAP_FORMAT_FLOAT;
    double bestRange = valueRange(sample, best);
    for (const int32_t format : {HEIGHTMAP_FORMAT_INT32, HEIGHTMAP_FORMAT_UINT32}) {
        const double range = valueRange(sample, format);
        if (range < bestRange) {
            best = format;
            bestRange = range;
        }
    }
    return best;
}

} // namespace usermap

MapInfo UserMap::readMapInfo(const std::string& path) {
    MapInfo options;
    std::string error;
    if (!options.readInBareState(path, error)) {
        QLOG(0) << "Warning. Can't load map info: " << error;
    }
    return options;
}

UserMap::UserMap(const std::string& folder)
    : UserMap(readMapInfo(folder + "/mapinfo.lua"), folder + "/map.data") {}

UserMap::UserMap(const MapInfo& options, const std::string& path) : mapInfo(options) {
    loadHeightMap(mapInfo.format, utf8ToWide(path), mapInfo.scale, mapInfo.offset);
}

void UserMap::releaseData() {
    std::vector<float>().swap(data);
}

void UserMap::loadHeightMap(int32_t format, const std::wstring& path, float scale, float offset) {
    releaseData();
    size = 0;
    error.clear();
    // A file beyond the largest map's square is never read into memory: a downloaded folder
    // could hold gigabytes there.
    constexpr uint64_t largestFile = (uint64_t(maxSide) + 1) * (maxSide + 1) * 4 - 1;
    int sizeError = 0;
    const uint32_t bytes = FS::getFileSize(path, &sizeError);
    if (bytes > largestFile) {
        error = "Heightmap file [" + wideToUtf8(path) + "] has " + std::to_string(bytes) +
                " bytes, more than a map of " + std::to_string(maxSide) + " x " + std::to_string(maxSide) +
                " holds";
        QLOG(3) << error;
        return;
    }
    const FileData file = FS::readFile(path);
    if (file.size == 0) {
        error = "Heightmap file [" + wideToUtf8(path) + "] FAILED!";
        QLOG(3) << error;
        return;
    }
    const uint32_t count = file.size / 4;
    const bool known = format >= HEIGHTMAP_FORMAT_FLOAT && format <= HEIGHTMAP_FORMAT_UINT32;
    if (!known) {
        const uint32_t side = static_cast<uint32_t>(std::sqrt(static_cast<float>(file.size) * 0.25f));
        if (static_cast<uint64_t>(side) * side * 4 != file.size) {
            error = "Can't detect heightmap format";
            QLOG(3) << error;
            return;
        }
    }
    // Values beyond the largest square are left out of the heights, not of the range.
    const uint32_t side = static_cast<uint32_t>(std::sqrt(static_cast<double>(count)));
    if (side < minSide || side > maxSide || side % 16 != 0) {
        error = "Heightmap file [" + wideToUtf8(path) + "] has " + std::to_string(file.size) +
                " bytes: side " + std::to_string(side) +
                " is not a land size (a multiple of 16 from 16 to 2048)";
        QLOG(3) << error;
        return;
    }
    std::vector<uint32_t> raw(count);
    std::memcpy(raw.data(), file.data.get(), static_cast<size_t>(count) * 4);
    if (!known)
        format = usermap::detectFormat(raw);
    // Unscaled, a map spans at most 40 units with the lowest twentieth of it under 0.
    if (std::isnan(scale) || std::isnan(offset)) {
        double low = usermap::rawValue(raw.front(), format), high = low;
        for (const uint32_t bits : raw) {
            const double value = usermap::rawValue(bits, format);
            low = std::min(low, value);
            high = std::max(high, value);
        }
        if (std::isnan(scale)) {
            scale = high - low < 40.0 ? 1.0f : static_cast<float>(40.0 / (high - low));
            offset = std::numeric_limits<float>::quiet_NaN();
        }
        if (std::isnan(offset))
            offset = static_cast<float>(-(low + 0.05 * (high - low)) * scale);
    }
    data.resize(static_cast<size_t>(side) * side);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<float>(usermap::rawValue(raw[i], format) * scale + offset);
        // A value that is no number, or one the scale carries beyond a float, is no height.
        if (!std::isfinite(data[i])) {
            error = "Heightmap file [" + wideToUtf8(path) + "] value " + std::to_string(i) +
                    " gives a height that is no number";
            QLOG(3) << error;
            releaseData();
            return;
        }
    }
    size = side;
}

} // namespace QNL
