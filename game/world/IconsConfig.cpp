#include "game/world/IconsConfig.h"

namespace QNL {

IconsConfig::IconsConfig(float size, uint16_t count) : gap(5.0f), size(size), count(count), slots(count) {}

IconsConfig buildingIconsConfig(40.0f, 15);
IconsConfig workerIconsConfig(30.0f, 5);

} // namespace QNL
