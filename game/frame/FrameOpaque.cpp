#include "game/frame/FrameOpaque.h"

#include "game/app/RenderDetails.h"
#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/frame/FrameShadows.h"
#include "game/map/GameMap.h"
#include "game/render/Landscape.h"
#include "game/render/RenderStates.h"
#include "game/render/RenderTargets.h"
#include "game/render/WorldRenderer.h"
#include "game/world/Animal.h"
#include "game/world/Game.h"

#include <engine/core/Guarded.h>
#include <engine/render/ProfilerStatistics.h>
#include <engine/render/RenderDevice.h>
#include <engine/scene/AnimationManager.h>
#include <engine/scene/Camera.h>
#include <engine/scene/RenderQueuePool.h>
#include <engine/scene/SkeletalCharacter.h>

#include <memory>
#include <vector>

namespace QNL {

void buildSelectionQueue(FrameSelection& selection) {
    guardedStep(QNL_HERE, [&selection] {
        if (Game::instance().getSelectedObject() == 0)
            return;
        // In the slot before anything is put in: the hand-back returns it whatever happens.
        selection.queue = RenderQueuePool::getInstance()->acquire();
        fillSelectionQueue(selection.queue, &selection.outline, &selection.live);
    });
}

void releaseFrameRenderQueues(MainViewQueue& mainView, FrameShadowJobs& shadows, FrameSelection& selection) {
    releaseMainViewQueue(mainView);
    releaseShadowCascadeJobs(shadows);
    if (selection.queue)
        RenderQueuePool::getInstance()->release(selection.queue);
    selection.queue = nullptr;
}

namespace {

// The selected object's meshes and characters into the stencil (value 1), no colour written
// and the depth kept.
void markSelection(RenderDevice& device, const Camera& cameraResult, const FrameSelection& selection) {
    device.setBlendState(BlendNoColorWrite);
    device.setDepthStencilState(DepthLessReadStencilWrite, 1);
    if (selection.queue)
        device.drawRenderQueue(selection.queue);
    if (LiveObject* live = selection.live) {
        std::vector<std::shared_ptr<SkeletalCharacter>> characters;
        if (live->getCharacter())
            characters.push_back(live->getCharacter());
        if (!live->isAnimal())
            if (Animal* mount = static_cast<Human*>(live)->getSaddleAnimal())
                if (mount->getCharacter())
                    characters.push_back(mount->getCharacter());
        if (!characters.empty() && AnimationManager::hasInstance())
            AnimationManager::getInstance()->renderCharacters(&device, cameraResult, characters);
    }
    device.setBlendState(BlendOpaque);
    device.unbindTextures();
}

} // namespace

void renderOpaqueScene(const boost::shared_ptr<RenderDevice>& device, Camera& cameraResult, MainViewQueue& mainView,
                       const FrameSelection& selection) {
    if (profilerScene)
        profilerScene->begin(device);
    guardedStep(QNL_HERE, [&] {
        const D3DXVECTOR4 zero(0.0f, 0.0f, 0.0f, 0.0f);
        for (const RefPtr<Texture>* target : {&renderTargets.RTAlbedo, &renderTargets.RTNormals, &renderTargets.RTGlow,
                                              &renderTargets.RTResult, &renderTargets.RTSelection})
            if (*target)
                device->clearTexture(*target, zero);
        clearView();
        device->unbindTextures();
        device->setCamera(&cameraResult);
        device->setBlendState(BlendOpaque);
        device->setRasterState(RasterCullBack);
        device->setDepthStencilState(DepthLessWriteStencilWrite, 2);
        GameMap* map = GameMap::getInstance();
        if (Landscape* landscape = map->getLandscape())
            landscape->render(cameraResult, 1, true);
        // Each part goes to the GPU once recorded: a software rasteriser draws it meanwhile.
        device->flush();
        device->setRenderPass(1);
        // The patches lie on the terrain: tested against its depth, writing none.
        device->setDepthStencilState(DepthLessEqualRead, 0);
        map->renderBuildingGroundPatches(device.get(), &cameraResult);
        if (selection.outline)
            markSelection(*device, cameraResult, selection);
        device->setDepthStencilState(DepthLessWrite, 0);
        if (mainView.sortJob)
            mainView.sortJob->wait();
        device->BindVSTexture(9, rendererResources.windTexture);
        if (mainView.queue)
            device->drawRenderQueue(mainView.queue);
        device->flush();
        for (const auto& building : map->getBuildings())
            building->renderInstanced(device.get(), &cameraResult);
        device->flush();
    });
}

} // namespace QNL
