// The earthquake: the disaster that scripts start (Game::startEarthquake writes the public
// fields). While it damages, it raises dust and, when it destroys, damages buildings and
// knocks down grown trees at random points within its radius, one damage step per
// earthquakeDamageTimeout of game time; then a real-time tail only counts down. While idle,
// its timer only wraps around earthquakTimeout. The frame driver shakes the camera while it
// is active.
//
// Threads: update runs inside the map's simulation step on its worker; the scripts write
// the fields and the frame driver reads isActive, pos and strength on the main thread, all
// without a lock.
#pragma once

#include <plat/d3dx.h>

#include <cstdint>

namespace pugi {
class xml_node;
}

namespace QNL {

class Earthquake {
public:
    // gameMs: the slice's game time; otherMs: the second millisecond value of the step.
    void update(uint64_t gameMs, uint64_t otherMs);
    bool isActive() const { return timeLeft > 0 || realTimeLeft > 0; }
    void reset();
    // "earthquake_timeout" and, while active, the child "earthquake".
    void save(pugi::xml_node& node) const;
    // The real-time tail is not saved: a quake saved in it loads as over.
    void load(const pugi::xml_node& node);

    // Written by the script's start of a quake.
    D3DXVECTOR2 pos{0.0f, 0.0f};
    uint32_t timeLeft = 0;
    uint32_t realTimeLeft = 0;
    float strength = 0.0f;
    uint32_t timer = 0;
    // At least 0.5 while damaging.
    float radius = 0.0f;
    bool destroy = true;

private:
    void damageStep(uint32_t damageTimeout);
};

// The process-wide damage-time accumulator: earthquakeDamageTimeout at its first use, then
// shared by every quake.
uint32_t& earthquakeDamageTime(uint32_t damageTimeout);

} // namespace QNL
