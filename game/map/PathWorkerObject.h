// A map task's candidate: a citizen (weakly held) who could walk to a target point, ranked by
// the squared straight-line distance between them (no square root).
#pragma once

#include <Navigation/PathObject.h>

#include <plat/d3dx.h>

#include <memory>

namespace QNL {

class Human;

class PathWorkerObject : public PathObject {
public:
    // Takes the worker's weak pointer over: a candidate made from a fresh one changes the
    // citizen's count once.
    PathWorkerObject(float distance, std::weak_ptr<Human> worker, const D3DXVECTOR3& target);
    ~PathWorkerObject() override;

    std::weak_ptr<Human> worker;
    // x and y of the map in components 0 and 2.
    D3DXVECTOR3 target;
    float distance;
};

} // namespace QNL
