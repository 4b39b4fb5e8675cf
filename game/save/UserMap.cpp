#include "game/save/UserMap.h"

#include <engine/core/FS.h>
#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace QNL {

namespace {

// A float height file holds finite values of a terrain's magnitude; integer data read as
// floats gives denormals, NaNs or huge values.
bool userMapLooksLikeFloats(const std::vector<uint32_t>& raw) {
    for (const uint32_t bits : raw) {
        float value;
        std::memcpy(&value, &bits, sizeof value);
        const float magnitude = std::fabs(value);
        if (!std::isfinite(value) || magnitude > 1.0e6f || (value != 0.0f && magnitude < 1.0e-6f))
            return false;
    }
    return true;
}

// Signed data has small negative values; unsigned data does not fit them.
bool userMapLooksLikeSigned(const std::vector<uint32_t>& raw) {
    for (const uint32_t bits : raw) {
        const int32_t value = static_cast<int32_t>(bits);
        if (value < 0 && value > -(1 << 24))
            return true;
    }
    return false;
}

double userMapRawValue(uint32_t bits, int32_t format) {
    switch (format) {
    case HEIGHTMAP_FORMAT_FLOAT: {
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    case HEIGHTMAP_FORMAT_INT32:
        return static_cast<int32_t>(bits);
    default:
        return bits;
    }
}

} // namespace

UserMap::UserMap(const MapInfo& options, const std::string& path) : info(options) {
    const FileData file = FS::readFile(utf8ToWide(path));
    if (file.size == 0) {
        QLOG(2) << "Heightmap file [" << path << "] FAILED!";
        error = "Heightmap file [" + path + "] FAILED!";
        return;
    }
    const uint32_t count = file.size / 4;
    const uint32_t side = static_cast<uint32_t>(std::lround(std::sqrt(static_cast<double>(count))));
    std::string wrong;
    if (file.size % 4 != 0)
        wrong = "not a whole number of 4-byte values";
    else if (side * side != count)
        wrong = std::to_string(count) + " values do not make a square";
    else if (side < minSide || side > maxSide || side % 16 != 0)
        wrong = "side " + std::to_string(side) + " is not a land size (a multiple of 16 from 16 to 2048)";
    if (!wrong.empty()) {
        error = "Heightmap file [" + path + "] has " + std::to_string(file.size) + " bytes: " + wrong;
        QLOG(2) << error;
        return;
    }
    std::vector<uint32_t> raw(count);
    std::memcpy(raw.data(), file.data.get(), static_cast<size_t>(count) * 4);
    if (info.format < HEIGHTMAP_FORMAT_FLOAT || info.format > HEIGHTMAP_FORMAT_UINT32)
        info.format = userMapLooksLikeFloats(raw)   ? HEIGHTMAP_FORMAT_FLOAT
                      : userMapLooksLikeSigned(raw) ? HEIGHTMAP_FORMAT_INT32
                                                    : HEIGHTMAP_FORMAT_UINT32;
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();
    for (const uint32_t bits : raw) {
        const double value = userMapRawValue(bits, info.format);
        low = std::min(low, value);
        high = std::max(high, value);
    }
    // Float files are metres; integer files are spread over 0 .. 100 m, their lowest value
    // 10 m under the sea.
    const bool floats = info.format == HEIGHTMAP_FORMAT_FLOAT;
    if (std::isnan(info.scale))
        info.scale = floats || high <= low ? 1.0f : static_cast<float>(100.0 / (high - low));
    if (std::isnan(info.offset))
        info.offset = floats ? 0.0f : static_cast<float>(-low * info.scale - 10.0);
    heights.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        heights[i] = static_cast<float>(info.offset + info.scale * userMapRawValue(raw[i], info.format));
    size = static_cast<uint16_t>(side);
}

} // namespace QNL
