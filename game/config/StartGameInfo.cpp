#include "game/config/StartGameInfo.h"

#include <cstring>

namespace QNL {

float unsetFloat() {
    const uint32_t bits = 0xFFC00000u;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

StartGameInfo::StartGameInfo() : userLanding(unsetFloat(), unsetFloat()) {
    customMapInfo.format = HEIGHTMAP_FORMAT_UNKNOWN;
    customMapInfo.scale = unsetFloat();
    customMapInfo.offset = unsetFloat();
    customMapInfo.landingInfo.valid = false;
    customMapInfo.landingInfo.x = unsetFloat();
    customMapInfo.landingInfo.y = unsetFloat();
    customMapInfo.landingInfo.radius = unsetFloat();
}

} // namespace QNL
