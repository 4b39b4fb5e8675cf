// The map's two services to the frame's drawing: the ground patches under the buildings and
// the culling jobs over the map's scene.
#include "game/map/GameMap.h"

#include "game/buildings/Building.h"
#include "game/buildings/BuildingGround.h"
#include "game/render/Landscape.h"
#include "game/render/WorldRenderer.h"
#include "game/terrain/HeightMap.h"

#include <engine/jobs/TaskManager.h>
#include <engine/material/PixelShader.h>
#include <engine/material/VertexShader.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/Texture.h>
#include <engine/scene/Camera.h>
#include <engine/scene/SceneCulling.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace QNL {

namespace {

// Kinds 1 and 2 (fitted and nine-slice construction grounds) draw with the first pixel
// shader and the renderer's default texture as "texColor1".
bool firstPatchKind(const BuildingGround& patch) {
    return patch.mode == BuildingGround::MODE_FITTED || patch.mode == BuildingGround::MODE_NINE_SLICE;
}

// Loads a patch texture on first use; true when it is there to draw with.
bool loadPatchTexture(RefPtr<Texture>& texture, const std::wstring& name) {
    if (!texture && !name.empty())
        texture = Graphics::getInstance()->LoadTexture(name, false);
    return texture && texture->getState() == TextureReady;
}

// The slot of a named resource in the shader's bindings; -1 when it has none.
int32_t resourceSlot(Shader& shader, const char* name) {
    return static_cast<int32_t>(shader.getResourceSlot(name).BindPoint);
}

} // namespace

void GameMap::renderBuildingGroundPatches(RenderDevice* device, const Camera* camera) {
    Landscape* landscape = getLandscape();
    if (!device || !camera || !landscape || !landscape->loadPatchShaders())
        return;
    device->setVertexShader(landscape->patchVertexShader);
    const int32_t heightSlot = resourceSlot(*landscape->patchVertexShader, "texHeight");
    if (heightSlot >= 0)
        device->BindVSTexture(static_cast<uint32_t>(heightSlot),
                              landscape->getHeightMap().createHeightmapTexture());

    std::vector<BuildingGround*> patches;
    uint32_t mostCells = 0;
    for (const std::shared_ptr<Building>& building : getBuildings()) {
        BuildingGround* patch = building->getGround();
        if (!patch || !Frustum::intersectsBox(camera->frustum, patch->boundsMin, patch->boundsMax))
            continue;
        patches.push_back(patch);
        const int32_t cells =
            (patch->cells[2] - patch->cells[0] + 1) * (patch->cells[3] - patch->cells[1] + 1);
        mostCells = std::max(mostCells, static_cast<uint32_t>(std::max(cells, 0)));
    }
    if (patches.empty())
        return;
    // The sort compares main textures, so every patch has tried to load its own first.
    for (BuildingGround* patch : patches)
        loadPatchTexture(patch->texture, patch->textureName);
    std::sort(patches.begin(), patches.end(), [](const BuildingGround* a, const BuildingGround* b) {
        const bool firstA = firstPatchKind(*a), firstB = firstPatchKind(*b);
        if (firstA != firstB)
            return firstA;
        return std::less<const Texture*>()(a->texture.get(), b->texture.get());
    });

    const RefPtr<DataBuffer>& indices = landscape->getPatchIndices(mostCells);
    if (!indices)
        return;
    device->bindIndexBuffer(indices);
    const RefPtr<Texture> defaultTexture = getDefaultTexture();
    for (BuildingGround* patch : patches) {
        if (!loadPatchTexture(patch->texture, patch->textureName))
            continue;
        const bool first = firstPatchKind(*patch);
        const RefPtr<PixelShader>& shader =
            first ? landscape->patchPixelShader1 : landscape->patchPixelShader2;
        device->setPixelShader(shader);
        const int32_t color1 = resourceSlot(*shader, "texColor1");
        if (first)
            device->bindPSTexture(static_cast<uint32_t>(color1), defaultTexture);
        else if (loadPatchTexture(patch->secondTexture, patch->secondTextureName))
            device->bindPSTexture(static_cast<uint32_t>(color1), patch->secondTexture);
        device->bindPSTexture(static_cast<uint32_t>(resourceSlot(*shader, "texColor2")), patch->texture);
        patch->draw(*device);
    }
}

std::vector<std::shared_ptr<AsyncJob>> GameMap::createCullJobs(const Camera* camera, RenderQueue* queue) {
    return makeCullJobs(scene_, *camera, *queue, TaskManager::getInstance()->workerCount);
}

} // namespace QNL
