#include "game/render/UndergrowthLayer.h"

#include "engine/core/CSVReader.h"
#include "engine/core/FS.h"
#include "engine/core/Guarded.h"
#include "engine/core/Log.h"
#include "engine/jobs/JobTemplates.h"
#include "engine/scene/Camera.h"
#include "engine/scene/ModelPrefab.h"
#include "engine/scene/PrefabManager.h"

#include <algorithm>
#include <cmath>

namespace QNL {

std::atomic<int64_t> undergrowthLayerCount{0};
std::vector<std::shared_ptr<UndergrowthLayer>> undergrowthLayers;

namespace {

constexpr int32_t patchPitch = 8;
constexpr int32_t patchKeyRow = 4096;

bool patchKeyBelow(const std::shared_ptr<UndergrowthPatch>& patch, int32_t key) {
    return patch->key() < key;
}

} // namespace

UndergrowthLayer::UndergrowthLayer(int32_t layerIndex, const std::string& name)
    : index(layerIndex), prefabName(name), batch(std::make_unique<InstanceBatch>()) {
    batch->layerMask = 0xFFFFFFFFu;
    undergrowthLayerCount.fetch_add(1);
    const std::wstring wide(prefabName.begin(), prefabName.end());
    ModelPrefab* prefab = PrefabManager::getInstance()->getPrefab(wide, nullptr);
    if (!prefab) {
        QLOG_STOP << "bad prefab of undergrowth layer";
        stopProgram();
    }
    batch->prefab = prefab;
}

UndergrowthLayer::~UndergrowthLayer() {
    patches.clear();
    newPatches.clear();
    batch.reset();
    undergrowthLayerCount.fetch_sub(1);
}

void UndergrowthLayer::addParams(const UndergrowthParams& row) {
    params.push_back(row);
    params.back().seedSalt = static_cast<uint32_t>(params.size()) * 1234u + static_cast<uint32_t>(index);
}

std::shared_ptr<AsyncJob> UndergrowthLayer::updateJob(const Camera* camera) {
    return std::make_shared<AsynJobWaitRunFunc<CullParams>>(
        "UndergrowthUpdate", [](CullParams p) { p.layer->updateToCamPos(p.camera); }, CullParams{this, camera});
}

UndergrowthGround UndergrowthLayer::groundNow() const {
    return ownGround ? *ownGround : UndergrowthGround::fromMap();
}

void UndergrowthLayer::updateToCamPos(const Camera* camera) {
    guardedStep(QNL_HERE, "UndergrowthLayer.updateToCamPos(main)", [&] {
        const UndergrowthGround ground = groundNow();
        const D3DXVECTOR3& eye = camera->getPosition();
        // A camera a script sent beyond any map (or to no number at all) keeps the patches.
        constexpr float mapReach = 1.0e9f;
        if (!(std::fabs(eye.x) < mapReach && std::fabs(eye.z) < mapReach))
            return;
        const int32_t cx = static_cast<int32_t>(eye.x * 0.125f), cz = static_cast<int32_t>(eye.z * 0.125f);
        int32_t maxRadius = 0;
        for (const UndergrowthParams& p : params)
            maxRadius = std::max(maxRadius, p.radius);
        const int32_t reach = maxRadius / patchPitch + 1;
        const int32_t last = ground.size / patchPitch - 1;
        auto clampIndex = [last](int32_t i) { return std::max(0, std::min(i, last)); };
        const int32_t i0 = clampIndex(cx - reach), i1 = clampIndex(cx + reach);
        const int32_t j0 = clampIndex(cz - reach), j1 = clampIndex(cz + reach);

        for (int32_t j = j0; j <= j1; ++j)
            for (int32_t i = i0; i <= i1; ++i) {
                const int32_t px = patchPitch * i, py = patchPitch * j, key = py * patchKeyRow + px;
                auto found = std::lower_bound(patches.begin(), patches.end(), key, patchKeyBelow);
                if (found != patches.end() && (*found)->x == px && (*found)->y == py)
                    continue;
                if (std::any_of(newPatches.begin(), newPatches.end(),
                                [&](const auto& p) { return p->x == px && p->y == py; }))
                    continue;
                std::shared_ptr<UndergrowthPatch> patch = UndergrowthPatch::create(px, py, patchPitch, ground.size);
                newPatches.push_back(patch);
                patch->generate(params, ground);
            }

        for (size_t at = 0; at < patches.size();) {
            const UndergrowthPatch& p = *patches[at];
            if (p.x < patchPitch * i0 || p.x > patchPitch * i1 || p.y < patchPitch * j0 || p.y > patchPitch * j1) {
                std::swap(patches[at], patches.back());
                patches.pop_back();
                patchesChanged = true;
            } else {
                ++at;
            }
        }
    });
    guardedStep(QNL_HERE, "UndergrowthLayer.updateToCamPos(sortPatches)", [&] {
        if (patchesChanged)
            sortPatches();
    });
    guardedStep(QNL_HERE, "UndergrowthLayer.updateToCamPos(updateInstances)", [&] { updateInstances(); });
}

void UndergrowthLayer::updateInstances() {
    guardedStep(QNL_HERE, "UndergrowthLayer.updateInstances", [&] {
        bool changed = patchesChanged;
        patchesChanged = false;
        while (!newPatches.empty()) {
            patches.push_back(newPatches.front());
            std::swap(newPatches.front(), newPatches.back());
            newPatches.pop_back();
            changed = true;
        }
        if (!changed)
            return;
        batch->instances.clear();
        batch->dirty = 1;
        for (const auto& patch : patches)
            batch->instances.insert(batch->instances.end(), patch->instances.begin(), patch->instances.end());
        sortPatches();
    });
}

void UndergrowthLayer::sortPatches() {
    guardedStep(QNL_HERE, "UndergrowthLayer.sortPatches", [&] {
        std::sort(patches.begin(), patches.end(), [](const auto& a, const auto& b) { return a->key() < b->key(); });
    });
}

void UndergrowthLayer::render(RenderDevice* device, const Camera& camera) {
    // The batch measures its level distances from the camera's lodPosition, the eye after
    // the camera's look-at.
    if ((static_cast<uint32_t>(camera.layerMask) & batch->layerMask) == 0)
        return;
    batch->cull(camera);
    batch->flush(device);
}

void UndergrowthLayer::updateHeights() {
    const UndergrowthGround ground = groundNow();
    for (const auto& patch : patches)
        for (InstanceRecord& record : patch->instances)
            record.translation[1] = ground.height ? ground.height(record.translation[0], record.translation[2]) : -10.0f;
}

void UndergrowthLayer::clear() {
    patches.clear();
    newPatches.clear();
}

void loadUndergrowthConfig() {
    CSVReader reader(L"cfg/undergrowth.csv", 2);
    const int rows = reader.getNumRows();
    QLOG(0) << "config defines " << rows << " undergrowth layers";
    int32_t nextId = 0;
    for (int i = 0; i < rows; ++i) {
        QLOG(0) << "init " << i << "th undergrowth layer";
        UndergrowthParams row;
        row.read(reader, i);
        // A set-up without the plant models (tools, tests) grows nothing of that row.
        if (!PrefabManager::getInstance()->hasMeshMaker() &&
            !FS::fileExists(std::wstring(row.prefab.begin(), row.prefab.end()))) {
            QLOG(2) << "undergrowth prefab [" << row.prefab << "] missing, row " << i << " skipped";
            nextId += 654;
            continue;
        }
        auto found = std::find_if(undergrowthLayers.begin(), undergrowthLayers.end(),
                                  [&](const auto& layer) { return layer->prefabName == row.prefab; });
        if (found != undergrowthLayers.end()) {
            (*found)->addParams(row);
            QLOG(0) << "layer merged to [" << static_cast<const void*>(found->get()) << "]";
        } else {
            auto layer = std::make_shared<UndergrowthLayer>(nextId, row.prefab);
            layer->addParams(row);
            QLOG(0) << "new layer [" << static_cast<const void*>(layer.get()) << "]";
            undergrowthLayers.push_back(layer);
        }
        nextId += 654;
    }
    std::sort(undergrowthLayers.begin(), undergrowthLayers.end(), [](const auto& a, const auto& b) {
        return !a->getBatch().hasAlphaClip() && b->getBatch().hasAlphaClip();
    });
}

void cleanUndergrowth() {
    guardedStep(QNL_HERE, "cleanUndergrowth", [] {
        for (const auto& layer : undergrowthLayers)
            layer->clear();
    });
}

namespace {

std::atomic<bool> undergrowthCleanRequested{false};
std::atomic<bool> undergrowthHeightsRequested{false};

} // namespace

void requestUndergrowthClean() { undergrowthCleanRequested = true; }

void requestUndergrowthHeights() { undergrowthHeightsRequested = true; }

void applyUndergrowthRequests() {
    const bool heights = undergrowthHeightsRequested.exchange(false);
    if (undergrowthCleanRequested.exchange(false)) {
        cleanUndergrowth();
        return;
    }
    if (heights)
        for (const auto& layer : undergrowthLayers)
            layer->updateHeights();
}

void releaseUndergrowth() {
    undergrowthLayers.clear();
}

} // namespace QNL
