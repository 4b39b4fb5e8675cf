#include "game/terrain/ResourceGrid.h"

#include "game/config/ResourceSourceConfig.h"
#include "game/map/GameMap.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>

namespace QNL {

bool ResourceGrid::acceptResource(const GameResourceSource& source) {
    if (!isSmallResourceType(source.getResourceClass()))
        return true;
    QLOG(0) << "WARNING! Cant add " << (source.getCfg() ? source.getCfg()->getName() : std::string())
            << " to grid with big resources";
    return false;
}

void ResourceGrid::onRemoveResource(GameResourceSource& source) {
    if (source.getBrush().isValid())
        GameMap::getInstance()->removeBrush(source.getBrush());
}

void ResourceGrid::onAddResource(GameResourceSource& source) {
    guardedStep(QNL_HERE, "ResourceGrid.onAddResource", [&] { source.createBrush(); });
}

} // namespace QNL
