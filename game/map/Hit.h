// The result of a hit test of the map: what a ray or segment touched and where. Also the
// script type "Hit" with its read-only getters.
#pragma once

#include <plat/d3dx.h>

#include <cstdint>
#include <functional>

namespace QNL {

class Building;
class LiveObject;

// Hit kinds, also script constants of the same names.
constexpr int32_t HIT_NONE = 0;
constexpr int32_t HIT_BUILDING = 1;
constexpr int32_t HIT_LIVEOBJECT = 2;
constexpr int32_t HIT_LANDSCAPE = 3;
constexpr int32_t HIT_WATER = 4;

// List bits of GameMap::hitTestLiveObjects.
constexpr int32_t HIT_LIST_CITIZENS = 1;
constexpr int32_t HIT_LIST_DOMESTIC_ANIMALS = 2;
constexpr int32_t HIT_LIST_WILD_ANIMALS = 4;
constexpr int32_t HIT_LIST_STRANGERS = 8;

struct Hit {
    Hit() = default;
    Hit(int32_t kind, const D3DXVECTOR3& at) : type(kind), point(at) {}
    Hit(Building* building, const D3DXVECTOR3& at) : type(HIT_BUILDING), object(building), point(at) {}
    Hit(LiveObject* live, const D3DXVECTOR3& at) : type(HIT_LIVEOBJECT), object(live), point(at) {}

    int32_t type = HIT_NONE;
    // Not owned: the Building of HIT_BUILDING, the LiveObject of HIT_LIVEOBJECT, else null.
    void* object = nullptr;
    D3DXVECTOR3 point{0.0f, 0.0f, 0.0f};

    int32_t getType() const { return type; }
    Building* getBuilding() const { return type == HIT_BUILDING ? static_cast<Building*>(object) : nullptr; }
    LiveObject* getLiveObject() const {
        return type == HIT_LIVEOBJECT ? static_cast<LiveObject*>(object) : nullptr;
    }
    D3DXVECTOR3 getPoint() const { return point; }
};

// The live-object test against a bounding sphere (world centre, radius) and the spheres of
// radius 0.3 around boneCount bones, in index order, over the segment origin..end whose squared
// length the caller passes. An origin strictly inside the bounding sphere hits at the origin.
// Intersections behind the origin never count. On true, point is the hit point.
bool rayHitsBoneSpheres(const D3DXVECTOR3& origin, const D3DXVECTOR3& end, const D3DXVECTOR3& centre, float radius,
                        int boneCount, const std::function<D3DXVECTOR3(int)>& bonePosition,
                        float maxDistanceSquared, D3DXVECTOR3& point);

// Slab test of the ray against the box; on a hit writes the entry point (the exit point when
// the origin lies inside the box).
bool rayIntersectsBox(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, const D3DXVECTOR3& boxMin,
                      const D3DXVECTOR3& boxMax, D3DXVECTOR3& point);

} // namespace QNL
