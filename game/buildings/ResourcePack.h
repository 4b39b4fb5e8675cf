// One pile of a building's resource piles: up to its capacity of one resource type, shown as a
// stack of that resource's model, one model per share of the capacity, every odd model turned
// crosswise. A pile with an empty type is free.
//
// Threads: no lock. The owning building changes its piles from its own update, construction and
// storage listener; the main thread reads their handles. Models are placed and removed through
// the map's brush operations, which lock the scene.
#pragma once

#include <engine/scene/BrushHandle.h>

#include <plat/d3dx.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace QNL {

class ResourcePack {
public:
    // An empty pile; the model slots start without models.
    ResourcePack(uint32_t modelCount, uint32_t capacity, bool onGround);
    ~ResourcePack();
    ResourcePack(const ResourcePack&) = delete;
    ResourcePack& operator=(const ResourcePack&) = delete;

    // Stores the amount (0 frees the pile) and brings the models in line with it.
    void setAmount(uint32_t n);
    // Shows one model per share of the capacity that the amount reaches.
    void refresh();
    // Rewrites the world matrix of every placed model.
    void updateTransforms();
    // Placed models.
    uint32_t getModelCount() const;
    void collectHandles(std::vector<BrushHandle>& list) const;
    // Takes every placed model off the map.
    void removeModels();

    uint32_t getAmount() const { return amount; }
    uint32_t getCapacity() const { return capacity; }
    const std::string& getType() const { return type; }
    void setType(const std::string& name) { type = name; }
    bool isOnGround() const { return onGround; }
    const D3DXVECTOR3& getPos() const { return pos; }
    void setPlace(const D3DXVECTOR3& position, float turn) {
        pos = position;
        angle = turn;
    }
    float getAngle() const { return angle; }
    // Model slots that could be allocated (0 when the allocation failed).
    uint32_t getSlotCount() const { return static_cast<uint32_t>(models.size()); }

    // Piles alive in this process.
    static int64_t getLiveCount() { return liveCount.load(); }

private:
    static std::atomic<int64_t> liveCount;

    uint32_t capacity = 0;
    uint32_t modelCount = 0;
    bool onGround = false;
    D3DXVECTOR3 pos{0.0f, 0.0f, 0.0f};
    float angle = 0.0f;
    std::string type;
    uint32_t amount = 0;
    std::vector<BrushHandle> models;
};

} // namespace QNL
