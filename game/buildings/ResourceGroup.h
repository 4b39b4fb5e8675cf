// A building's set of resource piles: rows x columns piles laid out on a grid around a point
// beside the building and turned with it. The building shows its construction materials and
// its stored goods in such groups and fills them from its storage.
//
// Threads: no lock; see ResourcePack. The owning building keeps the group and deletes it.
#pragma once

#include "game/buildings/ResourcePack.h"
#include "game/world/ResourceStorage.h"

#include <plat/d3dx.h>

#include <pugixml.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace QNL {

class ResourceGroup final {
public:
    // Makes rows x columns piles and lays them out around pos.
    ResourceGroup(float angle, const D3DXVECTOR3& pos, uint32_t columns, uint32_t rows,
                  uint32_t modelsPerPack, uint32_t capacityPerPack, bool onGround, float spacingX,
                  float spacingZ);
    ~ResourceGroup();
    ResourceGroup(const ResourceGroup&) = delete;
    ResourceGroup& operator=(const ResourceGroup&) = delete;

    // Reads the piles from the children "c"; children outside the grid are skipped.
    virtual void load(const pugi::xml_node& node);
    // One child "c" per pile in index order: "t", "c" when set, "num" always.
    virtual void save(pugi::xml_node& node) const;

    // Moves the grid and lays the piles out again; piles on the ground follow the terrain.
    void setPosition(const D3DXVECTOR3& p);
    // Spreads the amounts over the piles of their types, then over free piles; what does not
    // fit is not shown. Piles of types not in the list keep their contents.
    void update(const ResourceList& resources);
    // Frees every pile; their models leave the map.
    void clear();
    // The first free pile, or null.
    ResourcePack* findFreePack() const;
    // Height of the tallest stack.
    float getTopHeight() const;
    void collectHandles(std::vector<BrushHandle>& list) const;

    const D3DXVECTOR3& getPos() const { return pos; }
    float getAngle() const { return angle; }
    size_t getPackCount() const { return packs.size(); }
    ResourcePack* getPack(size_t index) const { return index < packs.size() ? packs[index].get() : nullptr; }
    uint32_t getColumns() const { return columns; }
    uint32_t getRows() const { return rows; }
    uint32_t getModelsPerPack() const { return modelsPerPack; }
    uint32_t getCapacityPerPack() const { return capacityPerPack; }

    // Groups alive in this process.
    static int64_t getLiveCount() { return liveCount.load(); }

private:
    static std::atomic<int64_t> liveCount;

    float angle = 0.0f;
    D3DXVECTOR3 pos{0.0f, 0.0f, 0.0f};
    std::vector<std::unique_ptr<ResourcePack>> packs;
    uint32_t columns = 0;
    uint32_t rows = 0;
    uint32_t modelsPerPack = 0;
    uint32_t capacityPerPack = 0;
    float spacingX = 0.0f;
    float spacingZ = 0.0f;
};

} // namespace QNL
