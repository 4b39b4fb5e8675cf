// The post-effect sequence of the in-game frame: what goes over the lit scene in RTResult
// (water, radius ring, fog, particles, lightning, markers, rain or snow), then the image
// effects over the RTResult / RTAlbedo pair and the composition into the back buffer.
#include "game/app/BloomConfig.h"
#include "game/app/Brackenmoor.h"
#include "game/app/RenderDetails.h"
#include "game/app/UserSettings.h"
#include "game/actions/Action.h"
#include "game/actions/ActionBuilding.h"
#include "game/actions/ActionCitizenBow.h"
#include "game/actions/ActionSizableBuilding.h"
#include "game/buildings/Building.h"
#include "game/config/BuildingConfig.h"
#include "game/frame/GameFlow.h"
#include "game/input/CameraManager.h"
#include "game/map/GameMap.h"
#include "game/map/Hit.h"
#include "game/render/Landscape.h"
#include "game/render/RenderStates.h"
#include "game/render/RenderTargets.h"
#include "game/render/RenderUtils.h"
#include "game/render/WorldRenderer.h"
#include "game/terrain/HeightMap.h"
#include "game/ui/WindowOptions.h"
#include "game/world/Game.h"
#include "game/world/GameTime.h"
#include "game/world/Lightning.h"
#include "game/config/GameConfig.h"

#include <engine/core/CheckedResize.h>
#include <engine/core/Guarded.h>
#include <engine/post/PostEffectBloom.h>
#include <engine/post/PostEffectColorGrading.h>
#include <engine/post/PostEffectDOF.h>
#include <engine/post/PostEffectFXAA.h>
#include <engine/post/PostEffectHDR.h>
#include <engine/render/Graphics.h>
#include <engine/render/ProfilerStatistics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/RenderView.h>
#include <engine/render/ResourceLock.h>
#include <engine/render/Texture.h>
#include <engine/scene/Camera.h>
#include <engine/scene/Sky.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace QNL {

namespace {
// The level preparations the HDR step has seen (main thread).
int hdrLevelStartsSeen = 0;

// The collecting tools' markers as sprites of the particle shaders, at most 4,096 in one draw;
// the buffer is rewritten only once the tools have rebuilt the list.
void drawResourceMarkers(RenderDevice& device, GameMap& map) {
    std::vector<ResourceMarker>& markers = resourceCollectingMarkers;
    RendererResources& r = rendererResources;
    if (!markers.empty()) {
        if (markers.size() > maxResourceMarkers)
            checkedResize(markers, maxResourceMarkers, "renderPostEfects");
        if (!r.resourceCollectingMarkersVB) {
            r.resourceCollectingMarkersVB = Graphics::getInstance()->CreateDynamicVertexBuffer(
                uint32_t(maxResourceMarkers), uint32_t(sizeof(ResourceMarker)));
            if (r.resourceCollectingMarkersVB)
                r.resourceCollectingMarkersVB->setDebugName("resource collecting markers");
        }
        if (r.resourceCollectingMarkersVB) {
            if (resourceMarkersChanged)
                device.updateBuffer(r.resourceCollectingMarkersVB, markers.data(), unsigned(markers.size()));
            map.bindParticleShaders(device, false);
            device.bindVertexBuffer(0, r.resourceCollectingMarkersVB);
            device.bindPSTexture(0, r.alphaBillboardTexture);
            device.setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
            device.draw(unsigned(markers.size()));
            device.setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        }
    }
    device.setGeometryShader(RefPtr<GeometryShader>());
}

} // namespace

namespace postsequence {

constexpr float minRadius = 0.0001f;
constexpr float noHit = 3.4028235e38f;

float lengthSquared(const D3DXVECTOR3& v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

float actionRadiusOf(const Building* building) {
    const BuildingConfig* config = building ? building->getConfig() : nullptr;
    return config ? config->actionRadius : 0.0f;
}

uint32_t slotOf(const RefPtr<PixelShader>& shader, const char* name) {
    return shader ? shader->getResourceSlot(name).BindPoint : uint32_t(-1);
}

uint32_t slotOf(const RefPtr<GeometryShader>& shader, const char* name) {
    return shader ? shader->getResourceSlot(name).BindPoint : uint32_t(-1);
}

// Depth-stencil and blend set straight on the context; the device's cache is told to forget
// them, so its next set goes through.
void setDepthDirect(RenderDevice& device, const RefPtr<DepthStencilState>& state) {
    device.setDepthStencilState(RefPtr<DepthStencilState>(), 0);
    device.setDepthStencilState(state, 0);
}

void landscapeDo(void (Landscape::*step)()) {
    if (Landscape* landscape = GameMap::getInstance()->getLandscape())
        (landscape->*step)();
}

// "DOF:focusing": the nearest of the terrain, building and creature hits along 300 units
// of the view, or the bow's target while it aims.
D3DXVECTOR3 firstPersonFocus(const Camera& camera) {
    const D3DXVECTOR3 origin = camera.eye;
    const D3DXVECTOR3 direction = camera.getViewDirection();
    const D3DXVECTOR3 end = origin + direction * 300.0f;
    GameMap* map = GameMap::getInstance();
    FocusHits hits;
    D3DXVECTOR3 point(noHit, noHit, noHit);
    if (map->getLandscape() && map->getHeightMap().intersectRay(origin, end, point))
        hits.terrain = point - origin;
    Hit building;
    if (map->hitTestBuildings(origin, end, building))
        hits.building = building.point - origin;
    Hit creature;
    if (map->hitTestLiveObjects(origin, end, creature, 0xFF))
        hits.creature = creature.point - origin;
    D3DXVECTOR3 focus = chooseDofFocus(hits, direction);
    if (const auto* bow = dynamic_cast<const ActionCitizenBow*>(Game::instance().getActionManager().getAction()))
        if (bow->aiming)
            focus = bow->trajectoryEnd - origin;
    return focus;
}

} // namespace postsequence


RadiusRingChoice chooseRadiusRing(const Building* placed, const Action* tool, const Building* selected) {
    RadiusRingChoice ring;
    const auto fromBuilding = [&ring](const Building& building) {
        const BuildingConfig& config = *building.getConfig();
        ring.shown = true;
        ring.centre = building.getPos();
        ring.radius = config.actionRadius;
        ring.colour = config.actionRadiusColor;
    };
    if (placed && postsequence::actionRadiusOf(placed) > postsequence::minRadius) {
        fromBuilding(*placed);
    } else if (tool && tool->getRangeRadius() > postsequence::minRadius) {
        ring.shown = true;
        tool->getRangeCenter(ring.centre.x, ring.centre.y);
        ring.radius = tool->getRangeRadius();
        tool->getRangeColor(ring.colour.x, ring.colour.y, ring.colour.z, ring.colour.w);
    } else if (selected && postsequence::actionRadiusOf(selected) > postsequence::minRadius) {
        fromBuilding(*selected);
    }
    return ring;
}

D3DXVECTOR3 chooseDofFocus(const FocusHits& hits, const D3DXVECTOR3& viewDirection) {
    const D3DXVECTOR3 none(postsequence::noHit, postsequence::noHit, postsequence::noHit);
    const D3DXVECTOR3 terrain = hits.terrain ? *hits.terrain : none;
    const D3DXVECTOR3 building = hits.building ? *hits.building : none;
    if (!hits.terrain && !hits.building && !hits.creature)
        return viewDirection * 100.0f;
    D3DXVECTOR3 focus = postsequence::lengthSquared(building) <= postsequence::lengthSquared(terrain) ? building : terrain;
    if (hits.creature && postsequence::lengthSquared(*hits.creature) <= postsequence::lengthSquared(focus))
        focus = *hits.creature;
    return focus;
}

Building* placedBuildingOf(const Action* tool) {
    if (!tool)
        return nullptr;
    if (tool->type == 1)
        if (const auto* placing = dynamic_cast<const ActionBuilding*>(tool))
            return placing->getPreviewBuilding();
    if (tool->type == 8)
        if (const auto* placing = dynamic_cast<const ActionSizableBuilding*>(tool))
            return placing->getPreviewBuilding();
    return nullptr;
}

void drawLightning(RenderDevice& device, uint32_t indices, float fade, const RefPtr<Texture>& depth) {
    const RendererResources& r = rendererResources;
    if (indices == 0 || !r.lightningPS || !r.lightningVB)
        return;
    device.setDepthStencilState(DepthLessWrite, 0);
    device.setBlendState(BlendAdditive);
    device.setVertexShader(r.lightningVS);
    device.setPixelShader(r.lightningPS);
    device.setGeometryShader(r.lightningGS);
    device.bindVertexBuffer(0, r.lightningVB);
    device.bindIndexBuffer(r.lightningIB);
    const D3DXVECTOR4 constants(fade, 0.0f, 0.0f, 0.0f);
    device.updateBuffer(r.lightningConstID, &constants, 1);
    device.PSBindConstants(5, r.lightningConstID);
    device.bindPSTexture(postsequence::slotOf(r.lightningPS, "texColor"), r.lightningTexture);
    device.bindPSTexture(postsequence::slotOf(r.lightningPS, "texDepth"), depth);
    device.setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
    device.drawIndexed(std::min(indices, Lightning::maxIndices));
    device.setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    device.setBlendState(BlendAlpha);
    device.setGeometryShader(RefPtr<GeometryShader>());
    device.bindPSTexture(postsequence::slotOf(r.lightningPS, "texDepth"), RefPtr<Texture>());
}

void drawWeather(RenderDevice& device, bool rain, uint32_t drops, const RefPtr<Texture>& depth,
                 const RefPtr<Texture>& occlude, const RefPtr<DataBuffer>& occludeSquare) {
    const RendererResources& r = rendererResources;
    const RefPtr<VertexShader>& vs = rain ? r.rainVS : r.snowVS;
    const RefPtr<GeometryShader>& gs = rain ? r.rainGS : r.snowGS;
    const RefPtr<PixelShader>& ps = rain ? r.rainPS : r.snowPS;
    if (drops == 0 || !r.rainVB || !vs || !gs || !ps)
        return;
    device.setVertexShader(vs);
    device.setGeometryShader(gs);
    device.setPixelShader(ps);
    device.bindPSTexture(postsequence::slotOf(ps, "texDepth"), depth);
    device.BindGSTexture(postsequence::slotOf(gs, "texOcclude"), occlude);
    device.GSBindConstants(postsequence::slotOf(gs, "occludeParams"), occludeSquare);
    if (Sky::hasInstance())
        device.bindPSTexture(15, Sky::getInstance()->m_skyCubeBlurred);
    device.bindVertexBuffer(0, r.rainVB);
    device.GSBindConstants(4, r.sunParamsConstID);
    device.setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
    device.draw(std::min(drops, rainDropCount));
    device.setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    device.setGeometryShader(RefPtr<GeometryShader>());
    device.bindPSTexture(postsequence::slotOf(ps, "texDepth"), RefPtr<Texture>());
}

void drawMarkers(RenderDevice& device, const std::vector<DecalVertex>& records, const RefPtr<Texture>& depth) {
    const RendererResources& r = rendererResources;
    if (records.empty() || !r.colorDecalPS || !r.decalsVB)
        return;
    device.setDepthStencilState(DepthDisabled, 2);
    device.setVertexShader(r.colorDecalVS);
    device.setPixelShader(r.colorDecalPS);
    device.setGeometryShader(r.colorDecalGS);
    device.bindPSTexture(postsequence::slotOf(r.colorDecalPS, "texDepth"), depth);
    device.bindPSTexture(postsequence::slotOf(r.colorDecalPS, "texDiffuse"), r.markerTexture);
    device.bindVertexBuffer(0, r.decalsVB);
    device.setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
    for (size_t offset = 0; offset < records.size(); offset += 512) {
        const unsigned batch = unsigned(std::min<size_t>(512, records.size() - offset));
        device.updateBuffer(r.decalsVB, records.data() + offset, batch);
        device.draw(batch);
    }
    device.setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    device.setGeometryShader(RefPtr<GeometryShader>());
    device.bindPSTexture(postsequence::slotOf(r.colorDecalPS, "texDepth"), RefPtr<Texture>());
}

void renderPostEfects(const Camera& sceneCamera) {
    const boost::shared_ptr<RenderDevice> device = Graphics::getInstance()->getRenderDevice(0);
    Camera effects(renderTargets.RTResult, RefPtr<Texture>());
    effects = sceneCamera;
    effects.setName("effects camera");
    device->setCamera(&effects);
    GameMap* map = GameMap::getInstance();
    const RefPtr<Texture> viewDepth = renderView->getDepthStencil();

    guardedStep(QNL_HERE, "Water", [&] {
        if (profilerWater)
            profilerWater->begin(device);
        device->setRasterState(RasterNoCull);
        device->setDepthStencilState(DepthDisabled, 0);
        device->setBlendState(BlendMultiply);
        device->DSBindConstants(4, rendererResources.sunParamsConstID);
        postsequence::landscapeDo(&Landscape::renderWater);
        device->setDepthStencilState(DepthDisabled, 0);
        if (profilerWater)
            profilerWater->end(device);
    });

    const ObjectUID selectedId = Game::instance().getSelectedObject();
    Building* placed = nullptr;
    Action* radiusTool = nullptr;
    std::shared_ptr<Building> selected;
    Action* tool = Game::instance().getActionManager().getAction();
    guardedStep(QNL_HERE, "Action", [&] {
        if (!tool)
            return;
        placed = placedBuildingOf(tool);
        if (postsequence::actionRadiusOf(placed) <= postsequence::minRadius)
            placed = nullptr;
        if (tool->getRangeRadius() > postsequence::minRadius)
            radiusTool = tool;
    });
    guardedStep(QNL_HERE, "SelectionID", [&] {
        if (selectedId == 0)
            return;
        // Beside the step: the lists are searched under their mutexes, and the share is kept
        // past the step, so a building the step removes never dies on this thread.
        selected = map->findBuildingLocked(selectedId);
        map->keepUntilAfterStep(selected);
        if (selected && postsequence::actionRadiusOf(selected.get()) <= postsequence::minRadius)
            selected.reset();
    });
    guardedStep(QNL_HERE, "Radius", [&] {
        const RadiusRingChoice ring = chooseRadiusRing(placed, radiusTool, selected.get());
        if (!ring.shown)
            return;
        Camera result(renderTargets.RTResult, viewDepth);
        result = sceneCamera;
        result.setName("result camera");
        device->setBlendState(BlendAlpha);
        device->setDepthStencilState(DepthLessEqualWrite, 0);
        device->unbindRenderTargets();
        device->setCamera(&result);
        if (Landscape* landscape = map->getLandscape())
            landscape->renderRadius(ring.centre, ring.radius, ring.colour);
        device->unbindRenderTargets();
        device->setCamera(&effects);
        device->setDepthStencilState(DepthDisabled, 0);
    });
    guardedStep(QNL_HERE, "Fog", [&] {
        device->setBlendState(BlendAlpha);
        if (profilerFog)
            profilerFog->begin(device);
        postsequence::landscapeDo(&Landscape::renderFog);
        if (profilerFog)
            profilerFog->end(device);
    });
    guardedStep(QNL_HERE, "Particles", [&] {
        device->setCamera(&effects);
        if (Sky::hasInstance())
            device->bindPSTexture(15, Sky::getInstance()->m_skyCubeBlurred);
        map->renderEmitters(*device, effects);
        drawResourceMarkers(*device, *map);
        device->bindPSTexture(3, RefPtr<Texture>());
    });
    guardedStep(QNL_HERE, "Lightning", [&] {
        const uint32_t indices = lightningIndexCount.load();
        if (indices == 0)
            return;
        const uint32_t showTime = GameConfig::getInstance()->params.getUint("lightningShowTime");
        const float fade =
            showTime ? float(map->getLightning().getShowTimeLeft()) / float(showTime) : 0.0f;
        drawLightning(*device, indices, fade, viewDepth);
    });
    guardedStep(QNL_HERE, "Markers", [&] { drawMarkers(*device, decals, viewDepth); });
    guardedStep(QNL_HERE, "Rain", [&] {
        GameTime* time = GameTime::getInstance();
        const int32_t fall = time->getRainFallPositive();
        if (fall > 0)
            drawWeather(*device, time->getTemperature() > 0.0f, rainDropsFor(fall), viewDepth,
                        renderTargets.RainOccludeTex, renderTargets.OccludeMaskParams);
    });

    // The image pair: each effect reads the current image and writes the spare one.
    postsequence::setDepthDirect(*device, DepthAlwaysWrite);
    device->setRasterState(RasterNoCull);
    device->unbindRenderTargets();
    postsequence::setDepthDirect(*device, DepthDisabled);
    RefPtr<Texture> currentImage = renderTargets.RTResult;
    RefPtr<Texture> spareImage = renderTargets.RTAlbedo;

    guardedStep(QNL_HERE, "FXAA", [&] {
        if (fxaaQuality == 0)
            return;
        if (!g_postEffectFXAA)
            g_postEffectFXAA = new PostEffectFXAA();
        device->setBlendState(BlendOpaque);
        device->setDepthStencilState(DepthDisabled, 0);
        device->setRasterState(RasterNoCull);
        g_postEffectFXAA->apply(device, currentImage, spareImage, 5);
        device->unbindRenderTargets();
        swapTextures(currentImage, spareImage);
    });
    guardedStep(QNL_HERE, "DOF", [&] {
        if (dofMode <= 0)
            return;
        if (!g_postEffectDOF)
            g_postEffectDOF = new PostEffectDOF();
        g_postEffectDOF->nearBlur = dofMode == 2;
        D3DXVECTOR3 focus = sceneCamera.eye - sceneCamera.target;
        guardedStep(QNL_HERE, "DOF:focusing", [&] {
            if (Game::instance().getGameMode() == static_cast<int32_t>(GAME_MODE_CITIZEN))
                focus = postsequence::firstPersonFocus(sceneCamera);
        });
        guardedStep(QNL_HERE, "DOF:render", [&] {
            g_postEffectDOF->apply(device, currentImage, viewDepth, std::sqrt(postsequence::lengthSquared(focus)), spareImage);
            device->unbindRenderTargets();
            swapTextures(currentImage, spareImage);
        });
    });
    // Once the grading exists, bloom's combine and the grading fold into the tone map's pass:
    // the same picture without the two full-size passes between them.
    bool folded = false;
    PostEffectHDR::Folded foldedInputs;
    // Bloom's combine of the frame and its levels into the spare image; a combine that cannot
    // draw leaves the frame itself there, without glow.
    const auto combineIntoSpare = [&] {
        Camera bloomTarget(spareImage, RefPtr<Texture>());
        renderView->setCamera(device, &bloomTarget);
        if (!g_postEffectBloom->combine(device, currentImage))
            device->getContext()->CopyResource(spareImage->getResource(), currentImage->getResource());
        device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    };
    guardedStep(QNL_HERE, "Bloom", [&] {
        device->unbindTextures();
        if (profilerBloom)
            profilerBloom->begin(device);
        device->setBlendState(BlendOpaque);
        device->setDepthStencilState(DepthDisabled, 0);
        device->setRasterState(RasterNoCull);
        if (!g_postEffectBloom)
            g_postEffectBloom = new PostEffectBloom();
        g_postEffectBloom->downsample(device, currentImage);
        device->unbindTextures();
        if (g_postEffectHDR && g_postEffectColorGrading) {
            for (int i = 0; i < PostEffectBloom::levelCount; ++i)
                foldedInputs.bloomLevels[size_t(i)] = g_postEffectBloom->level(i);
            foldedInputs.bloomDefines = PostEffectBloom::defineText(g_postEffectBloom->params);
            g_postEffectColorGrading->updateLUTTexture(device);
            foldedInputs.colourTable = g_postEffectColorGrading->lutTexture();
            foldedInputs.identityTable = g_postEffectColorGrading->tableIsIdentity();
            folded = g_postEffectHDR->prepareFolded(foldedInputs.bloomDefines) && foldedInputs.colourTable;
        }
        if (!folded)
            combineIntoSpare();
        else
            device->setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        if (profilerBloom)
            profilerBloom->end(device);
    });
    guardedStep(QNL_HERE, "HDR", [&] {
        device->unbindRenderTargets();
        device->unbindTextures();
        device->setDepthStencilState(DepthDisabled, 0);
        renderView->setCamera(device, renderView->getCamera());
        if (!g_postEffectHDR)
            g_postEffectHDR = new PostEffectHDR();
        // A level prepared since the last world frame: its first frame is exposed for its own
        // light, not from the exposure the last level (or its night) left.
        const int levelStarts = gameStartPreparationCount();
        if (levelStarts != hdrLevelStartsSeen) {
            hdrLevelStartsSeen = levelStarts;
            g_postEffectHDR->restartAdaptation();
        }
        if (folded) {
            // The graded image lands in the spare image, where the grading would put it.
            folded = g_postEffectHDR->applyFolded(device, currentImage, foldedInputs, spareImage);
            if (folded) {
                swapTextures(currentImage, spareImage);
                return;
            }
            // Not foldable after all: bloom's combine first, as the bloom step draws it.
            combineIntoSpare();
            device->unbindRenderTargets();
            device->unbindTextures();
            renderView->setCamera(device, renderView->getCamera());
        }
        g_postEffectHDR->apply(device, spareImage, currentImage);
    });
    guardedStep(QNL_HERE, "Color grading", [&] {
        if (folded)
            return;
        if (!g_postEffectColorGrading) {
            applyLut(UserSettings::getValue("ColorCorrection", UserSettings::getDefaultValue("ColorCorrection")));
        }
        device->unbindRenderTargets();
        if (g_postEffectColorGrading) {
            g_postEffectColorGrading->apply(device, currentImage, spareImage);
            swapTextures(currentImage, spareImage);
        }
    });
    guardedStep(QNL_HERE, "Empty scene", [&] {
        renderView->setCamera(device, renderView->getCamera());
        device->setDepthStencilState(DepthDisabled, 0);
    });
    guardedStep(QNL_HERE, "Selection ouline", [&] {
        const RefPtr<PixelShader>& outline = rendererResources.outlinePS;
        device->setBlendState(BlendOpaque);
        device->bindPSTexture(postsequence::slotOf(outline, "texOutline"), renderTargets.RTSelection);
        device->bindPSTexture(postsequence::slotOf(outline, "texImage"), currentImage);
        drawFullscreenTriangle(outline ? outline : rendererResources.texturePS);
    });

    postsequence::setDepthDirect(*device, DepthDisabled);
    device->setRasterState(RasterNoCull);
    device->setBlendState(BlendAlpha);
}

uint32_t rainDropsFor(int32_t rainFall) {
    if (rainFall <= 0)
        return 0;
    return static_cast<uint32_t>(std::min<int64_t>(int64_t(rainFall) * 2000, rainDropCount));
}

} // namespace QNL
