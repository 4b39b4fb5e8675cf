// The building's status icons. (Stand-in: the shared descriptions and the script's view.)
#include "game/buildings/Building.h"

#include "game/map/GameMap.h"
#include "game/world/IconsObject.h"

#include <engine/core/Log.h>

namespace QNL {

const IconsConfig& Building::getStatusIcons() const {
    if (!buildingIconsConfig.initialised)
        QLOG_STOP << "ERROR! Buildings icons not initialized";
    return buildingIconsConfig;
}

IconsObject* Building::getIcons() {
    if (!icons)
        icons = new IconsObject(getUID(), getStatusIcons());
    return icons;
}

void Building::releaseIcons() {
    if (!icons)
        return;
    GameMap::getInstance()->addIconsObject(icons);
    icons = nullptr;
}

void Building::showIcon(uint32_t index) {
    getIcons()->showIcon(index, true);
}

void Building::hideIcon(uint32_t index) {
    getIcons()->showIcon(index, false);
}

bool Building::isIconVisible(uint32_t index) {
    return getIcons()->isIconShown(index);
}

void Building::setIconTooltip(uint32_t index, const std::string& text) {
    getIcons()->setIconTooltip(index, text);
}

void initBuildingStatusIcons() {
    if (buildingIconsConfig.initialised)
        return;
    static const char* const entries[][2] = {
        {"GameSkin1/iconB_Noingredients", "@building_Noingredients@"},
        {"GameSkin1/iconB_Noingredients", "@building_NoBuildingredients@"},
        {"GameSkin1/iconB_Empty", "@building_Noresources@"},
        {"GameSkin1/iconB_Pause", "@building_Pause@"},
        {"GameSkin1/iconB_Noworkers", "@building_Noworkers@"},
        {"GameSkin1/iconB_Full", "@building_Full@"},
        {"GameSkin1/iconB_Nofirewood", "@building_Nofirewood@"},
        {"GameSkin1/iconB_Nowater", "@building_Nowater@"},
        {"GameSkin1/iconB_Nofood", "@building_Nofood@"},
        {"GameSkin1/iconB_Fire", "@building_Fire@"},
        {"GameSkin1/iconB_Destroyed", "@building_Destroyed@"},
        {"GameSkin1/iconB_Limit", "@building_Limit@"},
        {"GameSkin1/iconB_NoBarn", "@building_NoBarn@"},
        {"GameSkin1/iconB_NoPassage", "@nopassage@"},
        {"GameSkin1/iconB_Disease", "@building_disease@"},
    };
    for (size_t i = 0; i < sizeof entries / sizeof entries[0]; ++i)
        buildingIconsConfig.setIconDesc(static_cast<uint32_t>(i), entries[i][0], entries[i][1]);
    buildingIconsConfig.initialised = true;
}

float Building::getIconHeight() const {
    return 0.0f;
}

} // namespace QNL
