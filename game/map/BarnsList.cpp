#include "game/map/BarnsList.h"

#include "game/buildings/Building.h"
#include "game/map/GameMap.h"
#include "game/map/HouseWaysInfo.h"

#include <Navigation/MapQuadTree.h>
#include <engine/core/Guarded.h>

namespace QNL {

void BarnsList::fill(const HouseWaysInfo& record) {
    guardedStep(QNL_HERE, "BarnsList.fill", [this, &record] {
        barns.clear();
        for (const BarnWay& way : record.barns)
            if (!way.barn.expired())
                barns.push_back(way.barn);
    });
}

bool BarnsList::canUseBarn(const Building& house, const Building& barn) {
    D3DXVECTOR3 houseDoor;
    if (!house.getDoorPosition(barn.getPos(), houseDoor))
        return false;
    D3DXVECTOR3 barnDoor;
    if (!barn.getDoorPosition(house.getPos(), barnDoor))
        return false;
    const MapQuadTree* tree = GameMap::getInstance()->getQuadTree();
    if (!tree)
        return false;
    const QuadTreeOptimized* from = tree->findQuad(D3DXVECTOR2(houseDoor.x, houseDoor.z));
    const QuadTreeOptimized* to = tree->findQuad(D3DXVECTOR2(barnDoor.x, barnDoor.z));
    return from && to && MapQuadTree::canWay(from, to);
}

void BarnsList::checkValid(const Building* house) {
    guardedStep(QNL_HERE, "BarnsList.checkValid", [this, house] {
        for (size_t i = 0; i < barns.size();) {
            const std::shared_ptr<Building> barn = barns[i].lock();
            if (barn && canUseBarn(*house, *barn))
                ++i;
            else
                barns.erase(barns.begin() + static_cast<std::ptrdiff_t>(i));
        }
    });
}

Building* BarnsList::getBarn(unsigned int index) const {
    if (index >= barns.size())
        return nullptr;
    // A plain pointer like the map's lookups: the map keeps the barn until its update removes it.
    return barns[index].lock().get();
}

} // namespace QNL
