// The building's resource piles: the construction materials at the site and the stored goods
// of the built building, each a grid of piles beside the building that follows the storage.
#include "game/buildings/Building.h"

#include "game/buildings/ResourceGroup.h"

namespace QNL {

namespace {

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
