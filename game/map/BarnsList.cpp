#include "game/map/BarnsList.h"

#include "game/buildings/Building.h"
#include "game/config/BuildingConfig.h"

#include <algorithm>

namespace QNL {

bool isHousesBarn(const Building& building) {
    const BuildingConfig* config = building.getConfig();
    return config && config->housesBarn;
}

void BarnsList::fillNearest(const Building& house, const std::vector<std::shared_ptr<Building>>& buildings) {
    barns_.clear();
    const D3DXVECTOR2 at = house.getPos();
    std::vector<std::shared_ptr<Building>> found;
    for (const std::shared_ptr<Building>& building : buildings)
        if (building && building.get() != &house && isHousesBarn(*building))
            found.push_back(building);
    std::stable_sort(found.begin(), found.end(),
                     [&at](const std::shared_ptr<Building>& a, const std::shared_ptr<Building>& b) {
                         return a->squaredDistanceTo(at.x, at.y) < b->squaredDistanceTo(at.x, at.y);
                     });
    barns_.assign(found.begin(), found.end());
}

Building* BarnsList::getBarn(unsigned int index) const {
    if (index >= barns_.size())
        return nullptr;
    // A plain pointer like the map's lookups: the map keeps the barn until its update removes it.
    return barns_[index].lock().get();
}

} // namespace QNL
