// A pile of resources lying on the ground: what a building sets down, loot, or what a citizen
// or a script leaves on the map. Its inventory is an ordinary storage, so citizens deposit
// into it and take from it like from any storage. It shows the model of its first resource,
// grows out of the ground during its first 500 ms and asks the map to remove it once it is
// empty. The map owns every pile (its pile list) and updates it in the "storages" batch.
// Saved as the map's "resourcesOut" children "r": "gO", "strg" and "holder_uid".
//
// Threads: doGameUpdate runs on the map's workers, one worker per pile at a time; onTransform
// and updateModel on any thread that creates or moves the pile. The storage keeps its own
// locks, the live count is atomic.
#pragma once

#include "game/world/GameObject.h"

#include <engine/scene/BrushHandle.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace QNL {

class ResourceOut : public GameObject, public std::enable_shared_from_this<ResourceOut> {
public:
    // A pile at a map position holding a copy of the amounts; uid 0 takes a new id.
    explicit ResourceOut(const D3DXVECTOR2& position, const ResourceList& resources = {}, ObjectUID uid = 0);
    ~ResourceOut() override;
    ResourceOut(const ResourceOut&) = delete;
    ResourceOut& operator=(const ResourceOut&) = delete;

    // The same, under shared ownership (shared_from_this works at once).
    static std::shared_ptr<ResourceOut> create(const D3DXVECTOR2& position, const ResourceList& resources,
                                               ObjectUID uid = 0);

    // Stands the pile on the ground under its position and rebuilds its model. Where there is
    // no ground (no navigation quad, height 0 or below) the pile is emptied.
    void onTransform() override;
    // Replaces the model: the prefab of the first stored resource; none when empty.
    void updateModel();
    // Grows the model in during the first 500 ms of state time, then queues the pile's removal
    // while it is empty. The step itself is not used.
    void doGameUpdate(uint64_t ms) override;
    // The state time from "gO" and the holder from "holder_uid"; the position and the amounts
    // are the constructor's business.
    void load(const pugi::xml_node& node) override;
    // "gO", "strg", then "holder_uid" when the pile has a holder.
    void save(pugi::xml_node& node) const override;

    const BrushHandle& getBrush() const { return brush; }
    const D3DXVECTOR3& getGroundPos() const { return groundPos; }
    uint64_t getGrowthTime() const { return growthTime; }

    // The piles that exist in this process.
    static int64_t getLiveCount() { return liveCount.load(); }

    // The building the pile belongs to; 0 for none.
    ObjectUID holderUID = 0;

private:
    static void changeLiveCount(int64_t delta);
    static std::atomic<int64_t> liveCount;

    BrushHandle brush;
    // The state time at which the growth scale was last applied.
    uint64_t growthTime = 0;
    D3DXVECTOR3 groundPos{0.0f, 0.0f, 0.0f};
};

} // namespace QNL
