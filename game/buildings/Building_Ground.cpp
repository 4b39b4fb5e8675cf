// The ground patch under a building. (Stand-in.)
#include "game/buildings/Building.h"

namespace QNL {

BuildingGround* Building::getGround() {
    return ground;
}

void Building::clearGrass() {}

void Building::createGround() {}

} // namespace QNL
