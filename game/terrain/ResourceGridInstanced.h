// The grid of the small resource sources, drawn as instances around the camera: the
// instance list holds the sources within their kind's vision radius of the point the camera
// looks at. Stand-in for the terrain grids: the instance list only (the world renderer's
// instance blocks come with it).
//
// Threads: the world update's small-grid job refreshes the list; nothing else touches it
// while the job runs.
#pragma once

#include "game/terrain/ResourceGridBase.h"

#include <plat/d3dx.h>

#include <vector>

namespace QNL {

struct ResourceSourceConfig;

class ResourceGridInstanced : public ResourceGridBase {
public:
    struct Instance {
        ObjectUID uid;
        const ResourceSourceConfig* config;
        D3DXMATRIX world;
    };

    using ResourceGridBase::ResourceGridBase;

    // The centre is the midpoint of the two camera points. Unless the grid is marked for a
    // refresh or the centre moved more than 2.0 units (ground plane) since the last refresh,
    // nothing happens; otherwise the instances are rebuilt from every source whose map
    // position lies within its kind's vision radius of the centre (radius included), turned
    // by its angle, and the mark is cleared.
    void updateAroundCamera(const D3DXVECTOR3& lookFrom, const D3DXVECTOR3& lookTo);

    const std::vector<Instance>& getInstances() const { return instances; }
    bool isRefreshMarked() const { return refreshMark; }
    // The ground-plane centre (x, z) of the last refresh.
    D3DXVECTOR2 getRefreshCentre() const { return refreshCentre; }

private:
    std::vector<Instance> instances;
    D3DXVECTOR2 refreshCentre{0.0f, 0.0f};
};

} // namespace QNL
