// The lightning of a thunderstorm: the simulation's strike check in warm rain, and on the main
// thread the bolt's line mesh, the thunder, the screen flash and the fire a bolt may start.
#pragma once

#include <plat/d3dx.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace pugi {
class xml_node;
}

namespace QNL {

// A vertex of the bolt's line list: the point (x, y, z, 1) and the vector to the next point
// of its branch (0, -1, 0 for a branch's last point), then 1.
struct LightningVertex {
    float pos[4];
    float dir[4];
};

// One branch waiting in the bolt generator's queue; dir has length 5.
struct LightningBranch {
    D3DXVECTOR3 start;
    D3DXVECTOR3 dir;
};

// The top of the last bolt built and the end point of each of its branches.
extern D3DXVECTOR3 lightningStrikePos;
extern std::vector<D3DXVECTOR3> lightningGroundPoints;
// The indices of the bolt mesh to draw; 0: no bolt. The worker hides the bolt with 0.
extern std::atomic<uint32_t> lightningIndexCount;
// The screen flash of the last bolt, 0..1, faded by the frame.
extern float lightningFlash;

class Lightning {
public:
    static constexpr uint32_t maxVertices = 16384;
    static constexpr uint32_t maxIndices = 32768;

    Lightning() = default;
    // A fresh object's values in place of this one's (the map release).
    Lightning& operator=(const Lightning& other);
    Lightning(const Lightning&) = delete;

    // The simulation step's strike check ("jobCataclysm"): counts a shown bolt down, else
    // counts time toward lightningTimeout and in warm rain strikes a random place by chance.
    void updateCataclysm(uint64_t sliceMs);
    // A bolt at the point (map x, height, map y): shown for lightningShowTime, built at the
    // next frame; posts event 21.
    void start(const D3DXVECTOR3& position);
    // The main thread's frame step: builds a started bolt, thunders and may set a building on fire.
    void update();
    // Hides the bolt and clears the shown time and the timer.
    void reset();
    // timer = "lightning_timeout" of the map's node, 0 when missing.
    void load(const pugi::xml_node& node);

    uint32_t getTimer() const { return timer_.load(std::memory_order_relaxed); }
    uint32_t getShowTimeLeft() const { return showTimeLeft_.load(std::memory_order_relaxed); }
    bool isPending() const { return pending_.load(std::memory_order_acquire); }
    D3DXVECTOR3 getPos() const;

    // The flash read by the script (Game.getLightningFlash).
    static float getLightningFlash() { return lightningFlash; }
    // The frame's fade of the flash: per millisecond flash * 0.996 - 0.001, then +0 where the
    // result is not above 0 (a negative flash or one that is not a number included).
    static void fadeFlash(uint32_t frameMs);
    // The thunder's loudness factor for a horizontal distance: 1 within 50, 0 from 550.
    static float thunderLoudness(float distance);

private:
    mutable std::mutex posMutex_;
    D3DXVECTOR3 pos_{0.0f, 0.0f, 0.0f};
    std::atomic<uint32_t> showTimeLeft_{0};
    std::atomic<uint32_t> timer_{0};
    std::atomic<bool> pending_{false};
};

// Builds the bolt from its top (x, y, z) down to the ground: fills lightningStrikePos and
// lightningGroundPoints, uploads the mesh into the renderer's lightning buffers when they
// exist, sets lightningIndexCount and the flash from the camera's distance.
void buildLightningMesh(float x, float y, float z);

} // namespace QNL
