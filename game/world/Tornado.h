// The tornado: the map's one disaster of this kind. While idle it counts a timeout down by the
// game time (scaled by the land size); each time it runs out the year's "tornadoConfig" entry,
// the temperature, the new-game disaster switch and a chance decide whether a tornado starts.
// A running tornado crosses the map along a randomly bent path, with its model, a looping
// sound and dust following it; every 50 ms of game time it knocks down the resources near it
// and damages the buildings around it.
//
// Threads: update runs inside the map's simulation step on its worker, before the slice's
// parallel jobs; start comes from the scripts; load and save run while the simulation is
// still. The object takes no lock of its own: the grids, brushes, damage totals and sounds
// take their owners' locks.
#pragma once

#include "game/input/CameraManager.h"
#include "game/world/BaseObject.h"

#include <engine/scene/BrushHandle.h>

#include <plat/d3dx.h>

#include <cstdint>
#include <vector>

namespace irrklang {
class ISound;
}

namespace pugi {
class xml_node;
}

namespace QNL {

class Tornado {
public:
    static constexpr const wchar_t* prefabName = L"models/objects/Tornado.prefab";
    static constexpr const char* soundName = "sounds/event_tornado.ogg";
    // Game time between two damage steps.
    static constexpr uint32_t damageStepMs = 50;

    Tornado();

    // ms: the slice's game milliseconds; 0 is allowed (after a load).
    void update(uint64_t sliceMs);
    // Starts a tornado that moves from start to end over lifeTime game ms; a running one is
    // restarted.
    void start(const D3DXVECTOR2& start, const D3DXVECTOR2& end, uint32_t lifeTime);
    // Rebuilds the path from the start, the end, the life time and the seed.
    void buildPath();
    void setModelPosition(float x, float height, float y);
    // Ends a running tornado and clears the timeout (the map release).
    void reset();
    // Lets the sound and the model go (the map's release and destructor).
    void release();
    // "tornado_timeout" and, while a tornado runs, the child "tor".
    void save(pugi::xml_node& node) const;
    void load(const pugi::xml_node& node);

    bool isRunning() const { return timeLeft != 0; }

    irrklang::ISound* sound = nullptr;
    D3DXVECTOR2 pos{0.0f, 0.0f};
    D3DXVECTOR2 startPos{0.0f, 0.0f};
    D3DXVECTOR2 endPos{0.0f, 0.0f};
    uint32_t timeLeft = 0;
    uint32_t lifeTime = 0;
    BrushHandle brush;
    // Map x in the vectors' x, map y in their z.
    std::vector<PathPoint> path;
    uint32_t timeout = 0;
    ObjectUID uid = 0;
    uint32_t seed = 0;

private:
    // The idle countdown and, when it runs out, the start check.
    void updateIdle(uint32_t ms);
    void updateRunning(uint32_t ms);
    void damageStep();
    void knockDownResources(bool small, float radius);
    void stop();
};

// The process-wide damage-time accumulator (starts at 50, shared by every tornado).
uint32_t& tornadoDamageTime();

} // namespace QNL
