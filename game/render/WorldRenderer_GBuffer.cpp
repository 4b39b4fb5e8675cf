// The world renderer's G-buffer work of a frame besides the render queues: the small objects
// (characters, sea fish, small resources, undergrowth), the decal list of the resources
// marked for removal, and the selected object's render queue, which the frame draws into the
// stencil buffer to mark the outline.
#include "game/render/WorldRenderer.h"

#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/map/GameMap.h"
#include "game/map/MineResourceTask.h"
#include "game/terrain/ResourceGridBase.h"
#include "game/world/Animal.h"
#include "game/world/Game.h"
#include "game/world/GameResource.h"
#include "game/render/RenderStates.h"
#include "game/render/Landscape.h"
#include "game/render/SeaFishRender.h"
#include "game/render/UndergrowthLayer.h"
#include "game/terrain/HeightMap.h"
#include "game/terrain/ResourceGridInstanced.h"
#include "game/ui/WindowOptions.h"

#include <engine/core/CheckedResize.h>
#include <engine/core/Guarded.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/scene/AnimationManager.h>
#include <engine/scene/Frustum.h>

#include <engine/render/RenderView.h>
#include <engine/scene/BrushHandle.h>
#include <engine/scene/Camera.h>
#include <engine/scene/RenderQueue.h>

namespace QNL {

void fillSelectionQueue(RenderQueue* queue, bool* outline, LiveObject** selectedLive) {
    queue->clear();
    queue->setPass(0);
    Game& game = Game::instance();
    const ObjectUID uid = game.getSelectedObject();
    GameMap* map = GameMap::getInstance();
    const Camera* camera = renderView ? renderView->getCamera() : nullptr;
    const auto add = [&](const BrushHandle& brush) {
        if (camera)
            brush.addToRenderQueue(*camera, *queue);
    };
    switch (game.getSelectedObjectType()) {
    case SELECTED_CITIZEN: {
        Human* citizen = map->getWorker(uid);
        if (!citizen || !citizen->isVisible())
            return;
        *outline = true;
        *selectedLive = citizen;
        for (size_t i = 0; i < citizen->getBrushesCount(); ++i)
            add(citizen->getBrush(i));
        add(citizen->toolBrush);
        return;
    }
    case SELECTED_ANIMAL: {
        Animal* animal = map->getAnimal(uid);
        if (!animal || !animal->isVisible())
            return;
        *outline = true;
        *selectedLive = animal;
        return;
    }
    case SELECTED_BUILDING: {
        Building* building = map->getBuilding(uid);
        if (!building)
            return;
        *outline = true;
        std::vector<BrushHandle> brushes;
        building->getBrushes(brushes);
        for (const BrushHandle& brush : brushes)
            add(brush);
        return;
    }
    case SELECTED_SMALL_RESOURCE:
    case SELECTED_TREE: {
        ResourceGridBase* grid = game.getSelectedObjectType() == SELECTED_TREE ? map->bigResourceGrid.get()
                                                                                : map->smallResourceGrid.get();
        GameResourceSource* source = grid ? grid->getResourceByUID(uid) : nullptr;
        if (!source)
            return;
        *outline = true;
        add(source->getBrush());
        return;
    }
    default:
        return;
    }
}

void renderSmallObjects(const Camera* camera) {
    boost::shared_ptr<RenderDevice> device = Graphics::getInstance()->getRenderDevice(0);
    device->setRenderPass(1);
    device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    device->setDefaultSamplers();
    device->setCamera(camera);
    device->setBlendState(BlendOpaque);
    device->setRasterState(RasterCullBack);
    device->setDepthStencilState(DepthLessWrite, 0);
    const RefPtr<DataBuffer>& sun = rendererResources.sunParamsConstID;
    device->PSBindConstants(4, sun);
    device->VSBindConstants(4, sun);
    device->GSBindConstants(4, sun);
    device->HSBindConstants(4, sun);
    device->DSBindConstants(4, sun);
    device->CSBindConstants(4, sun);
    GameMap* map = GameMap::getInstance();
    guardedStep(QNL_HERE, [&] {
        if (AnimationManager::hasInstance())
            AnimationManager::getInstance()->drawSkeletons(device.get(), *camera);
    });
    guardedStep(QNL_HERE, [&] { map->getSeaFish().render(*device); });
    guardedStep(QNL_HERE, [&] {
        if (ResourceGridInstanced* resources = map->getSmallResourceGridInstanced())
            resources->renderInstances(device.get(), *camera, camera->eye);
    });
    guardedStep(QNL_HERE, [&] {
        if (grassQuality <= 1)
            return;
        for (const std::shared_ptr<UndergrowthLayer>& layer : undergrowthLayers)
            if (!layer->getBatch().hasAlphaClip())
                layer->render(device.get(), *camera);
    });
}

std::vector<DecalVertex> decals;

namespace {

// The resource's map position, big grid first; false when neither grid holds it. The grids
// are changed under their mutex by other threads: the lookup holds it.
bool findRemovalMarker(GameMap& map, ObjectUID uid, D3DXVECTOR2& position) {
    for (ResourceGridBase* grid : {map.bigResourceGrid.get(), map.smallResourceGrid.get()}) {
        if (!grid)
            continue;
        std::lock_guard<std::mutex> lock(grid->mutex);
        if (const GameResourceSource* source = grid->getResourceByUID(uid)) {
            position = source->getPos();
            return true;
        }
    }
    return false;
}

} // namespace

void buildDecals(const Camera* camera) {
    checkedResize(decals, 0, "buildDecals");
    GameMap* map = GameMap::getInstance();
    std::vector<ObjectUID> marked;
    {
        // The map's tasks change the queue on other threads.
        std::lock_guard<std::mutex> lock(map->resourcesToRemoveMutex);
        marked.assign(map->resourcesToRemove.begin(), map->resourcesToRemove.end());
    }
    map->getRemovingResources(marked);
    // The source the map's mining task took from the queue and has not handed to anyone yet.
    if (const ObjectUID current = map->mineResourceTask.getResourceUid())
        marked.push_back(current);
    if (decals.capacity() < marked.size() + 1)
        decals.reserve(marked.size() + 1);
    Landscape* landscape = map->getLandscape();
    for (const ObjectUID uid : marked) {
        D3DXVECTOR2 position;
        if (!findRemovalMarker(*map, uid, position))
            continue;
        const float height = landscape ? landscape->getHeightMap().getHeight(position.x, position.y) : 0.0f;
        const float centre[3] = {position.x, height, position.y};
        if (!testSphereInFrustum(camera->frustum, centre, 1.0f))
            continue;
        // A translation and its inverse, row by row (translation in the fourth row).
        DecalVertex record{};
        const D3DXVECTOR4 axes[3] = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}};
        for (int row = 0; row < 3; ++row)
            record.v[row] = record.v[4 + row] = axes[row];
        record.v[3] = D3DXVECTOR4(position.x, height, position.y, 1.0f);
        record.v[7] = D3DXVECTOR4(-position.x, -height, -position.y, 1.0f);
        decals.push_back(record);
    }
}

} // namespace QNL
