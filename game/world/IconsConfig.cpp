#include "game/world/IconsConfig.h"

#include <engine/core/Log.h>

namespace QNL {

IconsConfig::IconsConfig(float size, uint16_t count) : gap(5.0f), size(size), count(count), slots(count) {}

void IconsConfig::setIconDesc(uint32_t index, const std::string& image, const std::string& description) {
    if (index >= count)
        QLOG_STOP << "Error! IconObject [set desc]: bad index " << index << " of " << count;
    slots[index].image = image;
    slots[index].text = description;
}

const IconsConfig::Slot& IconsConfig::getIconDesc(uint32_t index) const {
    if (index >= count)
        QLOG_STOP << "Error! IconObject [get desc]: bad index " << index << " of " << count;
    return slots[index];
}

IconsConfig buildingIconsConfig(40.0f, 15);
IconsConfig workerIconsConfig(30.0f, 5);

} // namespace QNL
