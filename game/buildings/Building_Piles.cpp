// The building's resource piles: the construction materials at the site and the stored goods
// of the built building, each a grid of piles beside the building that follows the storage.
#include "game/buildings/Building.h"

#include "game/buildings/ResourceGroup.h"

#include <engine/core/Log.h>

#include <algorithm>
#include <cstdint>

namespace QNL {

namespace {

// The most piles, and model slots over all piles, of one group a script lays out.
constexpr uint64_t maxGroupPiles = 65536;
constexpr uint64_t maxGroupModels = 1048576;

// Cuts a script's grid and stack sizes to the bounds above, with a warning.
void pilesBoundGrid(uint32_t& columns, uint32_t& rows, uint32_t& modelsPerPack) {
    const uint64_t piles = static_cast<uint64_t>(columns) * rows;
    if (piles > maxGroupPiles) {
        const uint32_t oldColumns = columns, oldRows = rows;
        columns = static_cast<uint32_t>(std::min<uint64_t>(columns, maxGroupPiles));
        rows = static_cast<uint32_t>(maxGroupPiles / columns);
        QLOG(2) << "WARNING! Building.createResourceArea " << oldColumns << " x " << oldRows << " piles cut to "
                << columns << " x " << rows;
    }
    const uint64_t slots = static_cast<uint64_t>(columns) * rows * modelsPerPack;
    if (slots > maxGroupModels) {
        const uint32_t cut = static_cast<uint32_t>(maxGroupModels / (static_cast<uint64_t>(columns) * rows));
        QLOG(2) << "WARNING! Building.createResourceArea " << modelsPerPack << " models per pile cut to " << cut;
        modelsPerPack = cut;
    }
}

// Deletes the group; its piles take their models off the map.
void pilesDeleteGroup(ResourceGroup*& group) {
    delete group;
    group = nullptr;
}

} // namespace

void Building::releaseResourceGroups() {
    pilesDeleteGroup(outputGroup);
    pilesDeleteGroup(materialsGroup);
}

void Building::releaseMaterialsGroup() {
    if (!materialsGroup)
        return;
    materialsGroup->clear();
    pilesDeleteGroup(materialsGroup);
}

void Building::createResourceArea(const D3DXVECTOR3& offset, uint32_t columns, uint32_t rows,
                                  uint32_t modelsPerPack, uint32_t capacityPerPack, bool onGround,
                                  float spacingX, float spacingZ) {
    replacePileGroup(outputGroup, offset, columns, rows, modelsPerPack, capacityPerPack, onGround, spacingX,
                     spacingZ);
}

void Building::createResourceBuildArea(const D3DXVECTOR3& offset, uint32_t columns, uint32_t rows,
                                       uint32_t modelsPerPack, uint32_t capacityPerPack, bool onGround,
                                       float spacingX, float spacingZ) {
    replacePileGroup(materialsGroup, offset, columns, rows, modelsPerPack, capacityPerPack, onGround,
                     spacingX, spacingZ);
}

void Building::replacePileGroup(ResourceGroup*& group, const D3DXVECTOR3& offset, uint32_t columns,
                                uint32_t rows, uint32_t modelsPerPack, uint32_t capacityPerPack,
                                bool onGround, float spacingX, float spacingZ) {
    pilesDeleteGroup(group);
    pilesBoundGrid(columns, rows, modelsPerPack);
    const D3DXMATRIX world = getWorldMatrix();
    D3DXVECTOR3 place;
    D3DXVec3TransformCoord(&place, &offset, &world);
    group = new ResourceGroup(angle, place, columns, rows, modelsPerPack, capacityPerPack, onGround, spacingX,
                              spacingZ);
}

void Building::onStorageChanged(ResourceList& resources) {
    const unsigned int state = getState();
    const bool complete = hasFlag(COMPLETE);
    if (materialsGroup && (state == BUILDING_PLACED || state == BUILDING_CONSTRUCTION ||
                           (state == BUILDING_DEMOLITION && !complete)))
        materialsGroup->update(resources);
    if (outputGroup && (state == BUILDING_BUILT || (state == BUILDING_DEMOLITION && complete)))
        outputGroup->update(resources);
}

} // namespace QNL
