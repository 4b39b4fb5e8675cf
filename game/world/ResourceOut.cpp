#include "game/world/ResourceOut.h"

#include "Navigation/MapQuadTree.h"
#include "Navigation/QuadTreeOptimized.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"

#include <algorithm>
#include <cmath>

namespace QNL {

namespace {

constexpr uint64_t growMs = 500;

// The cell type of the navigation quad under a point; false where there is none (also
// before the path finder built its tree).
bool groundCellType(GameMap& map, float x, float y, uint8_t& cellType) {
    const MapQuadTree* tree = map.getQuadTree();
    const QuadTreeOptimized* quad = tree ? tree->findQuad(D3DXVECTOR2(x, y)) : nullptr;
    if (!quad)
        return false;
    cellType = quad->cellType;
    return true;
}

} // namespace

std::atomic<int64_t> ResourceOut::liveCount{0};

void ResourceOut::changeLiveCount(int64_t delta) {
    int64_t current = liveCount.load();
    while (!liveCount.compare_exchange_weak(current, current + delta)) {
    }
}

ResourceOut::ResourceOut(const D3DXVECTOR2& position, const ResourceList& resources, ObjectUID uid)
    : GameObject(uid, "ResourceOut") {
    changeLiveCount(1);
    if (&resources != &amounts) {
        std::lock_guard<std::mutex> lock(amountsLock());
        amounts = resources;
    }
    pos = position;
    onTransform();
}

ResourceOut::~ResourceOut() {
    changeLiveCount(-1);
    // A pile that outlives its map leaves the scene with it.
    if (brush.isValid() && GameMap::hasInstance() && GameMap::getInstance()->getScene().holdsBrush(brush))
        GameMap::getInstance()->removeBrush(brush);
    brush = BrushHandle();
}

std::shared_ptr<ResourceOut> ResourceOut::create(const D3DXVECTOR2& position, const ResourceList& resources,
                                                 ObjectUID uid) {
    return std::make_shared<ResourceOut>(position, resources, uid);
}

void ResourceOut::onTransform() {
    GameMap& map = *GameMap::getInstance();
    const D3DXVECTOR2 at = getPos();
    uint8_t cellType = 0;
    if (groundCellType(map, at.x, at.y, cellType))
        groundPos = D3DXVECTOR3(at.x, map.getPavementOrTerrainHeight(cellType, at.x, at.y), at.y);
    else
        clearStorage();
    if (groundPos.y <= 0.0f)
        clearStorage();
    updateModel();
}

void ResourceOut::updateModel() {
    GameMap& map = *GameMap::getInstance();
    if (brush.isValid()) {
        map.removeBrush(brush);
        brush = BrushHandle();
    }
    if (isStorageEmpty())
        return;
    const std::wstring& prefab = GameConfig::getInstance()->getResourceCfg(getFirstResource()).getPrefab();
    if (prefab.empty())
        return;
    brush = map.loadPrefab(prefab, groundPos, false, 0.0f, 1.0f);
    doGameUpdate(0);
}

void ResourceOut::doGameUpdate(uint64_t) {
    const uint64_t t = timeInState;
    if (t < growMs || (growthTime < growMs && t > growMs)) {
        growthTime = t;
        if (brush.isValid()) {
            const float s = std::sqrt(static_cast<float>(std::min(t, growMs)) * 0.002f);
            brush.setTransform(D3DXMATRIX(s, 0.0f, 0.0f, 0.0f, 0.0f, s, 0.0f, 0.0f, 0.0f, 0.0f, s, 0.0f, groundPos.x,
                                          groundPos.y + (s - 1.0f), groundPos.z, 1.0f));
        }
    }
    if (isStorageEmpty())
        GameMap::getInstance()->queueResourceOutRemoval(getUID());
}

void ResourceOut::save(pugi::xml_node& node) const {
    GameObject::save(node);
    ResourceStorage::save(node);
    if (holderUID != 0)
        node.append_attribute("holder_uid") = holderUID;
}

void ResourceOut::load(const pugi::xml_node& node) {
    loadState(node);
    // Missing or empty: no holder.
    holderUID = readObjectUID(node, "holder_uid");
}

} // namespace QNL
