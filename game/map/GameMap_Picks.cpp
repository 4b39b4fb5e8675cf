// Hit tests and cursor picks: which live object, building, terrain point or water a segment or
// the mouse cursor touches.
#include "game/map/GameMap.h"

#include "game/app/Brackenmoor.h"
#include "game/app/WndFunc.h"
#include "game/buildings/Building.h"
#include "Navigation/OBB.h"
#include "game/citizens/Human.h"
#include "game/config/BuildingConfig.h"
#include "game/config/HumanConfig.h"
#include "game/render/Landscape.h"
#include "game/ui/LandscapePick.h"
#include "game/world/Animal.h"
#include "game/world/Game.h"
#include "game/world/IconsObject.h"

#include <engine/core/Guarded.h>
#include <engine/render/RenderView.h>
#include <engine/scene/Camera.h>
#include <engine/scene/ModelPrefab.h>
#include <engine/scene/SkeletalCharacter.h>
#include <engine/scene/TriMesh.h>

#include <plat/d3dxmath.h>
#include <plat/win.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace QNL {

namespace {

constexpr float boneRadiusSquared = 0.09f;
constexpr float pickEpsilon = 1.1920929e-7f;
constexpr float cursorBoxHalfWidth = 0.4f;
constexpr float cursorSegmentLength = 1000.0f;
constexpr float waterLevel = -1.0f;
constexpr float noDistance = std::numeric_limits<float>::max();

float dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float length(const D3DXVECTOR3& v) {
    return std::sqrt(dot(v, v));
}

D3DXVECTOR3 unit(const D3DXVECTOR3& v) {
    const float l = length(v);
    return l > 0.0f ? D3DXVECTOR3(v.x / l, v.y / l, v.z / l) : v;
}

// The distance along the unit direction to the sphere's far side when the origin lies before
// its centre's projection (or inside it), else to its near side; negative when behind.
float sphereDistance(float along, float halfChord) {
    return along < halfChord + pickEpsilon ? along + halfChord : along - halfChord;
}

// The client position of the cursor in the main window.
POINT cursorClientPosition() {
    POINT point{};
    GetCursorPos(&point);
    ScreenToClient(mainWindow, &point);
    return point;
}

// The eye and unit direction of the ray under the cursor; false without a main view.
bool cursorRay(D3DXVECTOR3& eye, D3DXVECTOR3& direction, POINT& cursor) {
    const Camera* camera = renderView ? renderView->getCamera() : nullptr;
    if (!camera || viewWidth <= 0 || viewHeight <= 0)
        return false;
    cursor = cursorClientPosition();
    cursorRay(*camera, static_cast<float>(cursor.x), static_cast<float>(cursor.y), static_cast<float>(viewWidth),
              static_cast<float>(viewHeight), eye, direction);
    return true;
}

float bodyHeight(const Human& citizen) {
    const HumanConfig* config = citizen.getConfig();
    if (!config)
        return 0.0f;
    const bool adult = citizen.getAge() >= config->adultAge;
    if (citizen.isMale())
        return adult ? config->maleHeight : config->maleTeenHeight;
    return adult ? config->femaleHeight : config->femaleTeenHeight;
}

bool iconHoldsCursor(const Building& building) {
    const IconsObject* icons = building.findIcons();
    return icons && icons->isMouseOverShownIcon();
}

// The mesh test of one building's brushes; best and bestBrush follow a strictly nearer hit.
void pickBuildingMeshes(const Building& building, const D3DXVECTOR3& start, const D3DXVECTOR3& finish,
                        std::vector<BrushHandle>& handles, float& best, D3DXVECTOR3& modelHit,
                        BrushHandle& bestBrush) {
    handles.clear();
    building.getBrushes(handles);
    const D3DXVECTOR3 segment = finish - start;
    const D3DXVECTOR3 direction = unit(segment);
    const float worldLength = length(segment);
    for (const BrushHandle& brush : handles) {
        const D3DXVECTOR4& sphere = brush.getBoundingSphere();
        const D3DXVECTOR3 toCentre(sphere.x - start.x, sphere.y - start.y, sphere.z - start.z);
        const D3DXVECTOR3 cross(direction.y * toCentre.z - direction.z * toCentre.y,
                                direction.z * toCentre.x - direction.x * toCentre.z,
                                direction.x * toCentre.y - direction.y * toCentre.x);
        if (!(length(cross) < sphere.w))
            continue;
        D3DXMATRIX inverse;
        if (!D3DXMatrixInverse(&inverse, nullptr, &brush.getWorldMatrix()))
            continue;
        D3DXVECTOR3 modelStart, modelFinish, hit;
        D3DXVec3TransformCoord(&modelStart, &start, &inverse);
        D3DXVec3TransformCoord(&modelFinish, &finish, &inverse);
        const ModelPrefab* prefab = brush.getPrefab();
        if (!prefab || !prefab->lods[0].lodMesh || !prefab->lods[0].lodMesh->intersectSegment(modelStart, modelFinish, hit))
            continue;
        const float modelLength = length(modelFinish - modelStart);
        if (modelLength <= 0.0f)
            continue;
        const float distance = length(hit - modelStart) * worldLength / modelLength;
        if (distance < best) {
            best = distance;
            modelHit = hit;
            bestBrush = brush;
        }
    }
}

} // namespace

bool rayHitsBoneSpheres(const D3DXVECTOR3& origin, const D3DXVECTOR3& end, const D3DXVECTOR3& centre, float radius,
                        int boneCount, const std::function<D3DXVECTOR3(int)>& bonePosition,
                        float maxDistanceSquared, D3DXVECTOR3& point) {
    const D3DXVECTOR3 direction = unit(end - origin);
    const D3DXVECTOR3 toCentre = centre - origin;
    const float radiusSquared = radius * radius;
    if (radiusSquared > dot(toCentre, toCentre)) {
        point = origin;
        return true;
    }
    const float a = dot(toCentre, direction);
    const float m = dot(toCentre, toCentre) - a * a;
    if (m > radiusSquared)
        return false;
    const float t = sphereDistance(a, std::sqrt(radiusSquared - m));
    // A sphere behind the origin is not on the segment.
    if (t < 0.0f)
        return false;
    const D3DXVECTOR3 onSphere = origin + direction * t;
    if (dot(onSphere - origin, onSphere - origin) > maxDistanceSquared)
        return false;
    for (int i = 0; i < boneCount; ++i) {
        const D3DXVECTOR3 toBone = bonePosition(i) - origin;
        const float q = dot(toBone, direction);
        const float n = dot(toBone, toBone) - q * q;
        if (n > boneRadiusSquared)
            continue;
        const float along = sphereDistance(q, std::sqrt(boneRadiusSquared - n));
        if (along < 0.0f)
            continue;
        const D3DXVECTOR3 onBone = origin + direction * along;
        if (dot(onBone - origin, onBone - origin) <= maxDistanceSquared) {
            point = onBone;
            return true;
        }
    }
    return false;
}

bool rayIntersectsBox(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, const D3DXVECTOR3& boxMin,
                      const D3DXVECTOR3& boxMax, D3DXVECTOR3& point) {
    const float o[3] = {origin.x, origin.y, origin.z};
    const float d[3] = {direction.x, direction.y, direction.z};
    const float lo[3] = {boxMin.x, boxMin.y, boxMin.z};
    const float hi[3] = {boxMax.x, boxMax.y, boxMax.z};
    float enter = -std::numeric_limits<float>::max();
    float leave = std::numeric_limits<float>::max();
    for (int axis = 0; axis < 3; ++axis) {
        if (d[axis] == 0.0f) {
            if (o[axis] < lo[axis] || o[axis] > hi[axis])
                return false;
            continue;
        }
        float t0 = (lo[axis] - o[axis]) / d[axis];
        float t1 = (hi[axis] - o[axis]) / d[axis];
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave)
            return false;
    }
    if (leave < 0.0f)
        return false;
    const float t = enter >= 0.0f ? enter : leave;
    point = origin + direction * t;
    return true;
}

bool GameMap::rayHitsLiveObject(const D3DXVECTOR3& origin, const D3DXVECTOR3& end, const LiveObject& object,
                                float maxDistanceSquared, Hit& out) const {
    // Held for the test: the step may give the object a new character meanwhile.
    const std::shared_ptr<SkeletalCharacter> character = object.shareCharacter();
    if (!character)
        return false;
    D3DXVECTOR3 point;
    const SkeletalCharacter& posed = *character;
    const auto bone = [&posed](int index) {
        const D3DXMATRIX m = posed.getBoneTransformByIndex(index);
        return D3DXVECTOR3(m._41, m._42, m._43);
    };
    if (!rayHitsBoneSpheres(origin, end, character->getWorldCenter(), character->getBoundsRadius(),
                            character->getBonesCount(), bone, maxDistanceSquared, point))
        return false;
    out.type = HIT_LIVEOBJECT;
    out.object = const_cast<LiveObject*>(&object);
    out.point = point;
    return true;
}

bool GameMap::hitTestLiveObjects(const D3DXVECTOR3& origin, const D3DXVECTOR3& end, Hit& out, int32_t lists) const {
    bool hit = false;
    guardedStep(QNL_HERE, "hitTestLiveObjects", [&] {
        const D3DXVECTOR3 segment = end - origin;
        const float maxDistanceSquared = dot(segment, segment);
        const auto visibleAnimalHit = [&](const ObjectList<Animal>& animals) {
            std::lock_guard<std::mutex> lock(animalsMutex_);
            for (const std::shared_ptr<Animal>& animal : animals)
                if (animal && animal->isVisible() && rayHitsLiveObject(origin, end, *animal, maxDistanceSquared, out))
                    return true;
            return false;
        };
        if (lists & HIT_LIST_DOMESTIC_ANIMALS)
            guardedStep(QNL_HERE, "hitTestLiveObjects:house animals", [&] { hit = visibleAnimalHit(animals_); });
        if (!hit && (lists & HIT_LIST_WILD_ANIMALS))
            guardedStep(QNL_HERE, "hitTestLiveObjects:wild animals", [&] { hit = visibleAnimalHit(wildAnimals_); });
        if (!hit && (lists & HIT_LIST_STRANGERS))
            guardedStep(QNL_HERE, "hitTestLiveObjects:vikings", [&] {
                // The frame's focus test runs beside the step, which takes strangers in and out.
                std::lock_guard<std::mutex> lock(strangersListMutex_);
                for (const std::shared_ptr<Human>& stranger : strangers_)
                    if (stranger && rayHitsLiveObject(origin, end, *stranger, maxDistanceSquared, out)) {
                        hit = true;
                        return;
                    }
            });
        if (!hit && (lists & HIT_LIST_CITIZENS))
            guardedStep(QNL_HERE, "hitTestLiveObjects:wokers", [&] {
                const Human* controlled = Game::instance().getWorkerControlled();
                std::lock_guard<std::mutex> lock(humansMutex_);
                for (const std::shared_ptr<Human>& citizen : citizens_)
                    if (citizen && citizen.get() != controlled &&
                        rayHitsLiveObject(origin, end, *citizen, maxDistanceSquared, out)) {
                        hit = true;
                        return;
                    }
            });
    });
    return hit;
}

bool GameMap::hitTestBuildings(const D3DXVECTOR3& origin, const D3DXVECTOR3& end, Hit& out) const {
    // The frame's focus test runs beside the step, which adds and removes buildings.
    std::lock_guard<std::mutex> lock(buildingsListMutex_);
    for (const std::shared_ptr<Building>& building : buildings_) {
        if (!building || !building->getConfig() || !building->isTargetForEnemies() ||
            building->getState() != BUILDING_BUILT)
            continue;
        if (building->getOBB().intersectsSegment(origin, end)) {
            out.type = HIT_BUILDING;
            out.object = building.get();
            out.point = end;
            return true;
        }
    }
    return false;
}

Hit GameMap::hitTest(const D3DXVECTOR3& origin, const D3DXVECTOR3& end, bool liveObjects, bool buildings) const {
    Hit hit;
    if (liveObjects && hitTestLiveObjects(origin, end, hit, HIT_LIST_WILD_ANIMALS | HIT_LIST_STRANGERS))
        return hit;
    if (buildings && hitTestBuildings(origin, end, hit))
        return hit;
    const D3DXVECTOR3 segment = end - origin;
    D3DXVECTOR3 point;
    if (intersectLandscapeSegment(point, landscape_.get(), origin, unit(segment), length(segment))) {
        hit.type = HIT_LANDSCAPE;
        hit.object = nullptr;
        hit.point = point;
        return hit;
    }
    if (end.y < waterLevel) {
        hit.type = HIT_WATER;
        hit.object = nullptr;
        hit.point = end;
    }
    return hit;
}

LiveObject* GameMap::getLiveObjectUnderCursor(float* distance) const {
    float best = noDistance;
    LiveObject* picked = nullptr;
    D3DXVECTOR3 eye, direction;
    POINT cursor{};
    if (cursorRay(eye, direction, cursor))
        for (const std::shared_ptr<Human>& citizen : citizens_) {
            if (!citizen || !citizen->isVisible())
                continue;
            const D3DXVECTOR2 at = citizen->getPos();
            const float ground = citizen->getHeight();
            const D3DXVECTOR3 low(at.x - cursorBoxHalfWidth, ground, at.y - cursorBoxHalfWidth);
            const D3DXVECTOR3 high(at.x + cursorBoxHalfWidth, ground + bodyHeight(*citizen), at.y + cursorBoxHalfWidth);
            D3DXVECTOR3 entry;
            if (!rayIntersectsBox(eye, direction, low, high, entry))
                continue;
            const float d = length(entry - eye);
            if (d < best) {
                best = d;
                picked = citizen.get();
            }
        }
    if (distance)
        *distance = best;
    return picked;
}

Building* GameMap::pickBuildingOnSegment(const D3DXVECTOR3& origin, const D3DXVECTOR3& end, D3DXVECTOR3& point) const {
    float best = noDistance;
    Building* picked = nullptr;
    D3DXVECTOR3 modelHit;
    BrushHandle bestBrush;
    std::vector<BrushHandle> handles;
    for (const std::shared_ptr<Building>& building : buildings_) {
        if (!building)
            continue;
        if (iconHoldsCursor(*building))
            return building.get();
        const float before = best;
        pickBuildingMeshes(*building, origin, end, handles, best, modelHit, bestBrush);
        if (best < before)
            picked = building.get();
    }
    if (picked)
        D3DXVec3TransformCoord(&point, &modelHit, &bestBrush.getWorldMatrix());
    return picked;
}

Building* GameMap::getBuildingUnderCursor(float* distance) const {
    D3DXVECTOR3 eye, direction;
    POINT cursor{};
    if (!cursorRay(eye, direction, cursor)) {
        if (distance)
            *distance = noDistance;
        return nullptr;
    }
    const D3DXVECTOR3 end = eye + direction * cursorSegmentLength;
    D3DXVECTOR3 ground;
    const bool onGround = pickLandscapePoint(ground, landscape_.get(), cursor.x, cursor.y);
    const float groundDistance = onGround ? length(ground - eye) : noDistance;
    float best = noDistance;
    Building* picked = nullptr;
    D3DXVECTOR3 modelHit;
    BrushHandle bestBrush;
    std::vector<BrushHandle> handles;
    for (const std::shared_ptr<Building>& building : buildings_) {
        if (!building)
            continue;
        if (iconHoldsCursor(*building))
            return building.get();
        const float before = best;
        pickBuildingMeshes(*building, eye, end, handles, best, modelHit, bestBrush);
        if (best < before)
            picked = building.get();
        if (!onGround)
            continue;
        const BuildingArea& area = building->area;
        if (ground.x >= static_cast<float>(area.x0) && ground.x < static_cast<float>(area.x1 + 1) &&
            ground.z >= static_cast<float>(area.y0) && ground.z < static_cast<float>(area.y1 + 1) &&
            area.containPoint(D3DXVECTOR2(ground.x, ground.z)) && groundDistance < best) {
            best = groundDistance;
            picked = building.get();
        }
    }
    if (distance)
        *distance = best;
    return picked;
}

} // namespace QNL
