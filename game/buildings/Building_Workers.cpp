// Worker limits, builder preparation and the citizens' callbacks. (Stand-in.)
#include "game/buildings/Building.h"

#include "game/config/BuildingConfig.h"

namespace QNL {

uint32_t Building::getGlobalMaxWorkerCount() const {
    return config ? config->workersMax : 0;
}

BuildingArea Building::getCleaningArea() const {
    return area;
}

int32_t Building::callUpdateBuild(Human*, bool) {
    return 0;
}

} // namespace QNL
