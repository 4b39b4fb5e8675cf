// A prepared map's height file ("map.data") as the map import turns it into heights. The
// first byte picks what its "mapinfo.lua" gave: the format (float, int32, uint32 or none) and
// whether the scale and offset are set; the rest is the file, served by the file layer.
#include "tests/fuzz/FuzzReadFile.h"
#include "game/save/UserMap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
    const float unset = std::numeric_limits<float>::quiet_NaN();
    QNL::MapInfo info;
    info.format = data[0] & 3;
    info.scale = data[0] & 4 ? 0.5f : unset;
    info.offset = data[0] & 8 ? -3.0f : unset;
    fuzzfile::serve(data + 1, size - 1);
    const QNL::UserMap map(info, "maps/fuzz/map.data");
    // A map the import takes has its side squared in heights.
    if (map.isValid() && map.getHeights().size() != static_cast<size_t>(map.getSize()) * map.getSize())
        std::abort();
    return 0;
}
