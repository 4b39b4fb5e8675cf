// The lightning of a thunderstorm. (The least that the main loop needs: a pending strike is
// built and sounded at the next update; the bolt's drawing comes with the weather.)
#pragma once

#include <plat/d3dx.h>

#include <cstdint>
#include <vector>

namespace QNL {

// The points of the current bolt; refilled for each new bolt.
extern std::vector<D3DXVECTOR3> lightningBolt;

class Lightning {
public:
    // Marks a strike at a place of the map; the next update builds and sounds it.
    void strike(const D3DXVECTOR3& position, float distanceToCamera);
    // Does nothing unless a strike is pending.
    void update();
    // A strike at a place of the map, started by a script.
    void start(const D3DXVECTOR3& position) { strike(position, 0.0f); }
    void reset();
    // The simulation step's check for a lightning strike. (Stand-in: the storms come with
    // the weather.)
    void updateCataclysm(uint64_t /*sliceMs*/) {}
    bool isPending() const { return pending_; }

private:
    bool pending_ = false;
    D3DXVECTOR3 position_{0.0f, 0.0f, 0.0f};
    float distance_ = 0.0f;
    unsigned strikes_ = 0;
};

} // namespace QNL
