// The end of the in-game frame, after the scene pass: the grass, the late jobs (birds, the
// world update, "Events", "presentTime"), the lit overlays and the selection mask; then the
// ambient occlusion, the lighting, the heat map, the post effects, the screen overlays, the
// save preview, the sky's ambient, the GUI and the present, and the wait for the simulation.
#pragma once

#include <engine/jobs/AsyncJob.h>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>
#include <memory>

namespace QNL {

class Action;
class Camera;
class RenderDevice;

// The last "update birds" job; main thread only. The frame does not wait for it: the job
// flies the flocks with its own copy of the frame's view, so the frame's cameras may change
// and end while it runs.
extern std::shared_ptr<AsyncJob> birdsUpdateJob;
// Makes and posts "update birds" with a copy of the view (no targets) when both flocks
// exist; the job held before is awaited first, so two never fly the flocks at once.
void postBirdsUpdate(const Camera& view);
// Waits for the held birds job and drops it: before the next one and before a level
// change may delete the flocks.
void waitBirdsUpdate();

// The ambient occlusion of the frame's depth (when the lighting is ready and it is on), timed
// as "ssao"; run before the grass, whose blades it must not see, and the bindings kept.
void renderFrameSSAO(const boost::shared_ptr<RenderDevice>& device);

// Guarded: the grass over the bound G-buffer of cameraResult against the map's
// "grassHeight" (none without that map), then no geometry shader.
void renderFrameGrass(const boost::shared_ptr<RenderDevice>& device, const Camera& cameraResult);

// The simulation side of a frame: "Events" after the world update's barrier, then
// "Store:update" and "presentTime", each after "Events" alone. The frame waits for
// presentTime alone, after its present.
struct FrameSimulationJobs {
    std::shared_ptr<AsyncJob> events;
    std::shared_ptr<AsyncJob> store;
    std::shared_ptr<AsyncJob> present;
};
// The three jobs made with their dependencies, none posted; "Store:update" gets frameMs.
FrameSimulationJobs makeFrameSimulationJobs(uint32_t frameMs);
// Guarded waits for "buildDecals" (when posted) and the path finder; the world update
// started (guarded); then "Events", "Store:update" and "presentTime", each whole before it is
// posted.
FrameSimulationJobs startFrameSimulation(const std::shared_ptr<AsyncJob>& decalsJob, uint32_t gameStepMs,
                                         uint32_t frameMs);

// Guarded: the overlays of kind 1 into the bound G-buffer, then, with a selection, the
// selected object's stencil mask into "RTSelection" through "cameraSelection".
void renderLitOverlaysAndSelection(const boost::shared_ptr<RenderDevice>& device, const Camera& view,
                                   bool selectionFound);

// Which heat map the frame lays over the terrain: the deposit map while a building tool
// holds a config that extracts a deposit, else the consumption map when the map has one.
enum class FrameHeatMap { None, Deposit, Consumption };
FrameHeatMap chooseFrameHeatMap(const Action* tool, bool consumptionEnabled);

// True when the renderer's targets and lighting shaders exist, so the frame lights its
// G-buffer and runs the post effects; without them the frame shows the scene as drawn.
bool frameLightingReady();

// The lighting half (the lights, the heat map, the post effects into the
// back buffer), the screen overlays, the save preview and the sky's ambient, each guarded
// as its step; releaseQueues runs first, once nothing draws them.
void renderFrameLighting(const boost::shared_ptr<RenderDevice>& device, Camera& view,
                         const std::function<void()>& releaseQueues);

// The GUI over the back buffer, with a viewport of its size, whatever the frame bound.
void renderGuiOverBackBuffer(const boost::shared_ptr<RenderDevice>& device);

// The frame's end: frameCounter advanced, the GUI (guarded "User interface", its render
// "GUI::Manager render"), the frame timing ended, the present with the vertical-sync
// interval, the counters reset, the wait for "presentTime", the released icon sets deleted.
void finishFrame(const boost::shared_ptr<RenderDevice>& device, FrameSimulationJobs& jobs);
// How long the last in-game frame waited for "presentTime" after its present, in
// microseconds (0 when the simulation was done before); main thread only.
extern uint64_t frameSimulationWaitUs;

} // namespace QNL
