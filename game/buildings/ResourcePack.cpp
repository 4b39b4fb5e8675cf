#include "game/buildings/ResourcePack.h"

#include "game/config/ConfigDifficult.h"
#include "game/config/GameConfig.h"
#include "game/config/ResourceConfig.h"
#include "game/map/GameMap.h"

#include <engine/core/Log.h>

#include <new>

namespace QNL {

std::atomic<int64_t> ResourcePack::liveCount{0};

namespace {

constexpr float resourcePackHalfPi = 1.57079632679f;
// Height of one stacked model.
constexpr float resourcePackModelHeight = 0.5f;

// The prefab of a resource; a name the configuration does not know shows nothing.
std::wstring resourcePackPrefab(const std::string& type) {
    const ResourceCfgs* configs = GameConfig::getInstance()->resourceCfgs;
    const auto it = configs ? configs->find(type) : ResourceCfgs::const_iterator();
    if (!configs || it == configs->end()) {
        QLOG(2) << "WARNING! ResourcePack unknown resource [" << type << "]";
        return std::wstring();
    }
    return it->second.getPrefab();
}

} // namespace

ResourcePack::ResourcePack(uint32_t modelCount, uint32_t capacity, bool onGround)
    : capacity(capacity), modelCount(modelCount), onGround(onGround) {
    ++liveCount;
    const size_t bytes = static_cast<size_t>(modelCount) * sizeof(BrushHandle);
    try {
        models.resize(modelCount);
    } catch (const std::bad_alloc& e) {
        // The pile goes on without model slots.
        QLOG(0) << "bad_alloc caught: " << e.what() << " [in ResourcePack::ResourcePack] count=" << modelCount
                << " (" << bytes << " bytes total)";
        models.clear();
    } catch (...) {
        QLOG_STOP << "Error! CHECKED_NEW [in ResourcePack::ResourcePack] count=" << modelCount << " ("
                  << bytes << " bytes total)";
    }
}

ResourcePack::~ResourcePack() {
    removeModels();
    type.clear();
    --liveCount;
}

void ResourcePack::setAmount(uint32_t n) {
    amount = n;
    if (n == 0)
        type.clear();
    refresh();
}

void ResourcePack::refresh() {
    bool warned = false;
    std::wstring prefab;
    bool prefabKnown = false;
    GameMap* map = GameMap::getInstance();
    for (uint32_t i = 0; i < models.size(); ++i) {
        const bool shown =
            amount > 0 && (i == 0 || amount > static_cast<uint64_t>(i) * capacity / modelCount);
        BrushHandle& model = models[i];
        if (!shown) {
            if (model.isValid()) {
                map->removeBrush(model);
                model = BrushHandle();
            }
            continue;
        }
        if (model.isValid())
            continue;
        if (type.empty()) {
            if (!warned) {
                QLOG(0) << "WARNING! ResourcePack have resources and have not type!";
            }
            warned = true;
            continue;
        }
        if (!prefabKnown) {
            prefab = resourcePackPrefab(type);
            prefabKnown = true;
        }
        model = map->loadPrefab(prefab, D3DXVECTOR3(pos.x, pos.y + resourcePackModelHeight * i, pos.z), false,
                                0.0f, 1.0f);
    }
    updateTransforms();
}

void ResourcePack::updateTransforms() {
    for (uint32_t i = 0; i < models.size(); ++i) {
        if (!models[i].isValid())
            continue;
        const float turn = angle + ((i & 1u) ? resourcePackHalfPi : 0.0f);
        models[i].setTransform(
            makeBrushTransform(turn, 1.0f, D3DXVECTOR3(pos.x, pos.y + resourcePackModelHeight * i, pos.z)));
    }
}

uint32_t ResourcePack::getModelCount() const {
    uint32_t count = 0;
    for (const BrushHandle& model : models)
        if (model.isValid())
            ++count;
    return count;
}

void ResourcePack::collectHandles(std::vector<BrushHandle>& list) const {
    for (const BrushHandle& model : models)
        if (model.isValid())
            list.push_back(model);
}

void ResourcePack::removeModels() {
    // Without a map the scene and the models are gone already.
    const bool mapAlive = GameMap::hasInstance();
    for (BrushHandle& model : models) {
        if (!model.isValid())
            continue;
        if (mapAlive)
            GameMap::getInstance()->removeBrush(model);
        model = BrushHandle();
    }
}

} // namespace QNL
