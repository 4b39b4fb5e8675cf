// The grid of small resource sources, "SmallRes" (classes 8 and 32): no brushes; they are
// drawn as instances, one batch per configuration, holding the sources within the
// configuration's vision radius of the camera focus. The instance lists are rebuilt when the
// focus has moved more than 2 units or the grid changed near it.
//
// Threads: the small grid's update job rebuilds the lists and the shadow and small-object
// passes draw them; the two must not run on one grid at the same time. batchMutex guards the
// map of batches.
#pragma once

#include "game/terrain/ResourceGridBase.h"

#include <engine/scene/InstanceBatch.h>

#include <plat/d3dx.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace QNL {

class Camera;
class RenderDevice;

class ResourceGridInstanced : public ResourceGridBase {
public:
    struct BatchEntry {
        std::unique_ptr<InstanceBatch> batch;
        uint32_t layerMask = 0;
    };

    ResourceGridInstanced(const Landscape& landscape, uint32_t gridSplits, std::string name);
    ResourceGridInstanced(uint32_t landSize, uint32_t gridSplits, std::string name);
    ~ResourceGridInstanced() override;

    // Only the small kinds; others: "WARNING! Cant add <name> to grid with small resources".
    bool acceptResource(const GameResourceSource& source) override;
    // Both mark a rebuild when the source stands within its vision radius of the focus.
    void onRemoveResource(GameResourceSource& source) override;
    void onAddResource(GameResourceSource& source) override;

    // The batch of the source's configuration, made on first use from its first prefab.
    InstanceBatch* getBatch(const GameResourceSource& source);
    // The camera's look-from and look-to points; rebuilds the instances when needed.
    void updateInstances(const D3DXVECTOR3& lookFrom, const D3DXVECTOR3& lookTo);
    // Draws the batches whose layers the camera's pass draws.
    void renderInstances(RenderDevice* device, const Camera& camera, const D3DXVECTOR3& viewPoint);

    std::mutex batchMutex;
    std::map<std::string, BatchEntry> batches;
    bool needRebuild = true;
    D3DXVECTOR3 focusPoint{0.0f, 0.0f, 0.0f};

private:
    void markIfNear(const GameResourceSource& source);
};

} // namespace QNL
