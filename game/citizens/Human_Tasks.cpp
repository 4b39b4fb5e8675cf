// The citizen's step: running its task queue, and planning when the queue ran empty.
#include "game/citizens/Human.h"

#include "game/buildings/Building.h"
#include "game/config/HumanConfig.h"
#include "game/map/GameMap.h"
#include "game/world/Game.h"
#include "game/world/GameTime.h"

#include <Navigation/MapQuadTree.h>
#include <engine/core/Guarded.h>

#include <algorithm>
#include <cstdlib>
#include <engine/core/RandomStream.h>

namespace QNL {

namespace {

// One clock step: the speed stage's multiple of a second of game time.
uint64_t humanClockStepMs() {
    return static_cast<uint64_t>(GameTime::getInstance()->getSpeedMultiplier()) * 1000u;
}

// A random point of the navigation tree in the square of half-size radius around the
// centre; the centre itself when there is none.
D3DXVECTOR3 humanNavmeshRandomPoint(const D3DXVECTOR3& centre, float radius, uint32_t mask) {
    const MapQuadTree* tree = GameMap::hasInstance() ? GameMap::getInstance()->getQuadTree() : nullptr;
    D3DXVECTOR2 found;
    if (tree && tree->findRandomPoint(found, D3DXVECTOR2(centre.x - radius, centre.z - radius),
                                      D3DXVECTOR2(centre.x + radius, centre.z + radius), mask))
        return D3DXVECTOR3(found.x, centre.y, found.y);
    return centre;
}

} // namespace

void Human::execTasks(uint64_t elapsedMs) {
    taskExecuted = false;
    if (haveQueuedTasks()) {
        guardedStep(QNL_HERE, "Human.execTasks(execCurrTask)", [&] { execCurrTask(elapsedMs); });
        taskExecuted = true;
    }
    if (taskExecuted && !haveQueuedTasks())
        guardedStep(QNL_HERE, "Human.execTasks(attachTool)", [&] { attachTool(""); });
}

void Human::planTasks() {
    if (isUserControl())
        return;
    if (ignoreNextSurviveUpdate) {
        ignoreNextSurviveUpdate = false;
        return;
    }
    if (haveQueuedTasks())
        return;
    if (taskExecuted)
        surviveUpdate();
    if (haveQueuedTasks() || taskExecuted)
        return;
    noworkUpdate();
}

void Human::surviveUpdate() {
    if (luaFuncMask & luaSurviveUpdate) {
        LuaMutexGuard lock(*this);
        luaCall("surviveUpdate");
        return;
    }
    runNativeNeeds();
}

void Human::noworkUpdate() {
    if (luaFuncMask & luaNoworkUpdate) {
        LuaMutexGuard lock(*this);
        luaCall("noworkUpdate");
        return;
    }
    planIdle();
}

void Human::planIdle() {
    const uint64_t clockStep = humanClockStepMs();
    if (isInside() && isChild()) {
        addTaskWait(clockStep);
        return;
    }
    if (getSaddleAnimal()) {
        planStableTransport();
        return;
    }
    if (randomNumber() % 101 > 90) {
        Building* target = nullptr;
        Building* work = getWorkHouse();
        if (work && (getWorkRole() == "builder" || work->getState() == BUILDING_BUILT))
            target = work;
        else
            target = getHouse();
        D3DXVECTOR3 destination;
        bool chosen = false;
        if (target) {
            const D3DXVECTOR2 at = getPos();
            const D3DXVECTOR2 to = target->getPos();
            const float dx = at.x - to.x, dy = at.y - to.y;
            const float r =
                0.45f * static_cast<float>(std::min(target->getWidthDefault(), target->getLengthDefault()));
            if (dx * dx + dy * dy > r * r) {
                const D3DXVECTOR3 p = humanNavmeshRandomPoint(D3DXVECTOR3(to.x, 0.0f, to.y), r, 16);
                if (canWalk(p)) {
                    destination = p;
                    chosen = true;
                }
            }
        }
        if (!chosen)
            destination = findRandomWalkPos(2.0f, 0.2f, 5.0f);
        queueWalkForward(*this, destination);
    }
    addTaskPlayAnimation("stay", false);
    addTaskStand(clockStep);
}

} // namespace QNL
