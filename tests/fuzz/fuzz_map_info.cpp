// A prepared or downloaded map's "mapinfo.lua", read as the map import reads it.
#include "tests/fuzz/FuzzFile.h"

#include "game/save/MapInfo.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QNL::MapInfo info;
    info.loadFromFile(fuzzfile::write(data, size, "-mapinfo.lua"));
    return 0;
}
