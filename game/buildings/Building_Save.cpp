// The building's save node and its load. (Stand-in until the full reader and writer.)
#include "game/buildings/Building.h"

namespace QNL {

void Building::save(pugi::xml_node& node) const {
    GameObject::save(node);
}

void Building::load(const pugi::xml_node& node, uint32_t) {
    loadState(node);
}

void Building::loadInsideUIDs() {}

void Building::onLoaded() {
    luaCallEx(BF_ON_LOADED, funcMask);
}

} // namespace QNL
