#include "game/terrain/ResourceGridInstanced.h"

#include "game/config/GameParams.h"
#include "game/config/ResourceSourceConfig.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>
#include <engine/scene/Camera.h>
#include <engine/scene/InstanceBatch.h>
#include <engine/scene/PrefabManager.h>

#include <cmath>

namespace QNL {

namespace {

// The yaw rotation of an angle byte, laid out as D3DX lays out a rotation about Y.
D3DXMATRIX smallResourceYaw(uint8_t angle) {
    const float yaw = static_cast<float>(angle) * 0.024543693f;
    const float c = std::cos(yaw), s = std::sin(yaw);
    D3DXMATRIX m;
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            m.m[r][k] = r == k ? 1.0f : 0.0f;
    m.m[0][0] = c;
    m.m[0][2] = -s;
    m.m[2][0] = s;
    m.m[2][2] = c;
    return m;
}

float smallResourceVisionRadius(const GameResourceSource& source) {
    return source.getCfg() ? source.getCfg()->visionRadius : 0.0f;
}

} // namespace

ResourceGridInstanced::ResourceGridInstanced(const Landscape& landscape, uint32_t splits, std::string gridName)
    : ResourceGridBase(landscape, splits, std::move(gridName)) {}

ResourceGridInstanced::ResourceGridInstanced(uint32_t land, uint32_t splits, std::string gridName)
    : ResourceGridBase(land, splits, std::move(gridName)) {}

ResourceGridInstanced::~ResourceGridInstanced() {
    std::lock_guard<std::mutex> lock(batchMutex);
    batches.clear();
}

bool ResourceGridInstanced::acceptResource(const GameResourceSource& source) {
    if (isSmallResourceType(source.getResourceClass()))
        return true;
    QLOG(0) << "WARNING! Cant add " << (source.getCfg() ? source.getCfg()->getName() : std::string())
            << " to grid with small resources";
    return false;
}

void ResourceGridInstanced::markIfNear(const GameResourceSource& source) {
    const D3DXVECTOR2 pos = source.getPos();
    const float dx = focusPoint.x - pos.x, dz = focusPoint.z - pos.y;
    const float radius = smallResourceVisionRadius(source);
    if (dx * dx + dz * dz <= radius * radius)
        needRebuild = true;
}

void ResourceGridInstanced::onRemoveResource(GameResourceSource& source) {
    markIfNear(source);
}

void ResourceGridInstanced::onAddResource(GameResourceSource& source) {
    guardedStep(QNL_HERE, "ResourceGridInstanced.onAddResource", [&] { markIfNear(source); });
}

InstanceBatch* ResourceGridInstanced::getBatch(const GameResourceSource& source) {
    const ResourceSourceConfig* config = source.getCfg();
    if (!config)
        return nullptr;
    std::lock_guard<std::mutex> lock(batchMutex);
    const auto found = batches.find(config->getName());
    if (found != batches.end())
        return found->second.batch.get();
    const std::wstring& prefabName = config->getPrefab(0).prefab;
    if (prefabName.empty())
        QLOG_STOP << "ERROR! Resource " << config->getName() << " have null prefab";
    ModelPrefab* prefab = PrefabManager::getInstance()->getPrefab(prefabName, {});
    if (!prefab)
        QLOG_STOP << "bad prefab of small resurce grid";
    BatchEntry entry;
    entry.layerMask = getDistanceLayerMask(prefab->getModelSize());
    entry.batch = std::make_unique<InstanceBatch>(prefab);
    entry.batch->layerMask = entry.layerMask;
    InstanceBatch* batch = entry.batch.get();
    batches.emplace(config->getName(), std::move(entry));
    return batch;
}

void ResourceGridInstanced::updateInstances(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const D3DXVECTOR3 m(a.x + (b.x - a.x) * 0.5f, a.y + (b.y - a.y) * 0.5f, a.z + (b.z - a.z) * 0.5f);
    const float mx = m.x - focusPoint.x, my = m.y - focusPoint.y, mz = m.z - focusPoint.z;
    if (!needRebuild && mx * mx + my * my + mz * mz <= 4.0f)
        return;
    focusPoint = m;
    for (auto& entry : batches) {
        entry.second.batch->instances.clear();
        entry.second.batch->dirty = 1;
    }
    for (const GameResourceSource& source : resources) {
        const D3DXVECTOR2 pos = source.getPos();
        const float dx = m.x - pos.x, dz = m.z - pos.y;
        const float radius = smallResourceVisionRadius(source);
        if (dx * dx + dz * dz > radius * radius)
            continue;
        InstanceBatch* batch = getBatch(source);
        if (!batch)
            continue;
        const bool autumn = source.getCfg()->autumnColor;
        batch->instances.emplace_back(smallResourceYaw(source.getAngleByte()),
                                      D3DXVECTOR3(pos.x, source.getTerrainHeight(), pos.y),
                                      D3DXVECTOR4(1.0f, 1.0f, 1.0f, autumn ? 1.0f : 0.0f));
        batch->dirty = 1;
    }
    needRebuild = false;
}

void ResourceGridInstanced::renderInstances(RenderDevice* device, const Camera& camera, const D3DXVECTOR3&) {
    for (auto& entry : batches) {
        if ((entry.second.layerMask & static_cast<uint32_t>(camera.layerMask)) == 0)
            continue;
        InstanceBatch& batch = *entry.second.batch;
        if ((batch.layerMask & static_cast<uint32_t>(camera.layerMask)) == 0)
            continue;
        batch.cull(camera);
        batch.flush(device);
    }
}

} // namespace QNL
