// A flock of birds over the level: skeletal characters that fly straight legs between random
// targets above the terrain. The animation system draws them with the other characters; the
// flock only moves them. CrowRender and GullRender are the two flocks, each one per process.
//
// Threads: the flock's list changes only while a level is made, loaded or released; the frame
// job "update birds" moves the birds on a worker (no lock). Characters are added to and taken
// from the animation manager under its own mutex.
#pragma once

#include <plat/d3dx.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QNL {

class Camera;
class SkeletalCharacter;

class BirdRender {
public:
    struct Bird {
        std::shared_ptr<SkeletalCharacter> character;
        D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
        // From the start of the current leg to its target.
        D3DXVECTOR3 direction{0.0f, 0.0f, 0.0f};
        int32_t legTimeMs = 0;
        // 1 / the leg's duration in seconds.
        float speed = 1.0f;
    };

    BirdRender() = default;
    BirdRender(const BirdRender&) = delete;
    BirdRender& operator=(const BirdRender&) = delete;
    // Every bird's character leaves the animation manager.
    virtual ~BirdRender();

    virtual void init(uint32_t count) = 0;
    // Appends count birds of the character file, placed at random over the map's landscape; a
    // file that cannot be loaded logs "Can't create new skeletal <file>" and stops.
    void init(const std::wstring& characterFile, uint32_t count);
    // Advances one bird by elapsedMs: along its leg, a new leg when it ran out, its transform
    // and its animation.
    static void update(Bird& bird, const Camera& camera, uint32_t elapsedMs);
    // Every bird in order.
    void updateAll(const Camera& camera, uint32_t elapsedMs);

    std::vector<Bird> birds;
};

// The frame job "update birds": the crows, then the gulls, by the game-time step of the frame
// (0 while the game is paused: the birds stand still).
void jobUpdateBirds(Camera* camera);
// The same by a step read when the frame posted the job: the job may still run while the next
// frame steps the clock.
void jobUpdateBirds(Camera* camera, uint32_t step);
// The step jobUpdateBirds reads from the game clock.
uint32_t birdsStep();

} // namespace QNL
