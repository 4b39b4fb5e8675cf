// One prefab scattered over the land around the camera: its rows of "cfg/undergrowth.csv",
// the 8 x 8-cell patches of the window around the camera and the instance batch that draws
// them. Each frame one "UndergrowthUpdate" job per layer (updateJob) brings the patches up to
// date on a worker; the main thread draws (render) only after every job of the frame is done.
// clear and updateHeights write the same lists: callers keep them apart from a running job.
#pragma once

#include "engine/scene/InstanceBatch.h"
#include "game/render/UndergrowthParams.h"
#include "game/render/UndergrowthPatch.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QNL {

class AsyncJob;
class Camera;
class RenderDevice;
class UndergrowthLayer;

// Live layers, for the crash report.
extern std::atomic<int64_t> undergrowthLayerCount;

// The argument record of a layer's update job.
struct CullParams {
    UndergrowthLayer* layer;
    const Camera* camera;
};

class UndergrowthLayer {
public:
    // Stores the index and name, makes the batch and gives it the prefab of that name; a name
    // the prefab manager does not know logs "bad prefab of undergrowth layer" and stops.
    UndergrowthLayer(int32_t index, const std::string& prefabName);
    ~UndergrowthLayer();
    UndergrowthLayer(const UndergrowthLayer&) = delete;
    UndergrowthLayer& operator=(const UndergrowthLayer&) = delete;

    // Appends a copy of the row; its seed salt is (rows after the append) * 1234 + index.
    void addParams(const UndergrowthParams& row);

    // A new "UndergrowthUpdate" job over {this, camera}, without dependencies.
    std::shared_ptr<AsyncJob> updateJob(const Camera* camera);
    // The per-frame update: the (2R + 1)^2 window of patches around the camera's patch, each
    // bound clamped into the land; new patches are generated, patches outside are dropped.
    void updateToCamPos(const Camera* camera);
    // Merges the new patches and rebuilds the batch's list when the set changed.
    void updateInstances();
    void sortPatches();
    // Main thread: the batch measures from the eye, culls and draws when the masks meet.
    void render(RenderDevice* device, const Camera& camera);
    InstanceBatch& getBatch() { return *batch; }
    // Refits the heights of the patches' records (the batch's copies keep theirs until the
    // next rebuild).
    void updateHeights();
    // Drops every patch; the batch and patchesChanged stay as they are.
    void clear();

    // The ground generation reads; the map's unless a test or benchmark sets its own.
    void setGround(const UndergrowthGround& ground) { ownGround = std::make_shared<UndergrowthGround>(ground); }

    int32_t index;
    std::string prefabName;
    std::unique_ptr<InstanceBatch> batch;
    std::vector<std::shared_ptr<UndergrowthPatch>> newPatches;
    std::vector<std::shared_ptr<UndergrowthPatch>> patches;
    std::vector<UndergrowthParams> params;
    bool patchesChanged = false;

private:
    UndergrowthGround groundNow() const;
    std::shared_ptr<UndergrowthGround> ownGround;
};

// The process-wide layers: filled once by loadUndergrowthConfig, emptied by the renderer's
// shutdown (releaseUndergrowth).
extern std::vector<std::shared_ptr<UndergrowthLayer>> undergrowthLayers;

// Reads "cfg/undergrowth.csv" (two header rows) into undergrowthLayers: rows of one prefab
// form one layer, whose index is 654 times the number of the row that made it; then the
// layers without alpha clipping come first.
void loadUndergrowthConfig();
// Drops the patches of every layer; guarded with the context "cleanUndergrowth". Only while
// no update job of the layers runs (the map release, the frame before it posts them).
void cleanUndergrowth();
// From any thread: the patches are dropped (a building or area created, new terrain layers,
// a landscape set up), or the heights refitted (the terrain reshaped), by the next frame's
// start of the layers' updates, where no update job runs.
void requestUndergrowthClean();
void requestUndergrowthHeights();
// Main thread, before the update jobs are posted: the requested clean, else the requested
// height refit, of every layer.
void applyUndergrowthRequests();
// Empties undergrowthLayers.
void releaseUndergrowth();

} // namespace QNL
