// Where a walker reaches the building. (Stand-in: the building's position and its island.)
#include "game/buildings/Building.h"

#include "game/map/GameMap.h"
#include "game/world/LiveObject.h"

#include <Navigation/MapQuadTree.h>
#include <Navigation/PathAgentManager.h>

namespace QNL {

D3DXVECTOR3 Building::getDoorPosition(const D3DXVECTOR2&) const {
    const D3DXVECTOR2 position = getPos();
    return D3DXVECTOR3(position.x, pos3D.y, position.y);
}

bool Building::canReach(const LiveObject* object) const {
    const PathAgent* agent = object ? object->getPathAgent() : nullptr;
    const MapQuadTree* tree = GameMap::getInstance()->getQuadTree();
    if (!agent || !tree || !tree->optimizedRoot)
        return true;
    return PathAgentManager::canWay(agent, tree->findQuad(getPos()));
}

void Building::updateDoorPoint() {
    doorPoint = getDoorPosition(getPos());
}

} // namespace QNL
