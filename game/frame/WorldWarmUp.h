// The world's screen passes that no level changes, drawn hidden in the loading frames of the
// process's first level: the lighting quad in its four variants, the composition with the
// selection outline and the bloom (its reduction and, a frame later, its combination), with
// the shaders, textures, targets and states the first world frame uses, so that frame finds
// their programs linked and their pipeline states compiled. The draws go through the device's
// hidden draws and write no pixel.
//
// Once the level thread's start has prepared the post effects (its compiles ahead then run or
// are done), a loading frame posts the making of the shaders and textures to the workers
// (through the shader and texture factories, which hand the renderer's set-up the same
// objects later); each later loading frame draws at most one pass once they are made. No
// level thread waits for any of it, and nothing of the renderer's own state is read or
// written.
//
// Threads: main thread only, in the loading-screen frame, under the render lock.
#pragma once

#include <memory>

namespace QNL {

class AsyncJob;
struct WorldWarmUpInputs;

class WorldWarmUp {
public:
    WorldWarmUp();
    // A making job still running keeps its inputs itself.
    ~WorldWarmUp();
    WorldWarmUp(const WorldWarmUp&) = delete;
    WorldWarmUp& operator=(const WorldWarmUp&) = delete;

    // One slice: posts the making once the post effects are prepared, then draws the next pass
    // when its inputs are made.
    // Nothing without a device or once every pass is drawn.
    void loadingFrameSlice();
    // Every pass drawn.
    bool finished() const;
    // The passes drawn so far.
    int passesDrawn() const;
    static int passCount();

private:
    // Dropped once every pass is drawn.
    std::shared_ptr<WorldWarmUpInputs> inputs_;
    std::shared_ptr<AsyncJob> making_;
    int drawn_ = 0;
    // The level starts at the first slice; none yet before it.
    int levelStarts_ = -1;
};

// The process's one warm-up, run by the loading-screen frame in the level states; never
// destroyed.
WorldWarmUp& worldWarmUp();

} // namespace QNL
