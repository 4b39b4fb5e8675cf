// The frame's point lights: attached lights follow their brushes, every light's flicker time
// advances, and the lights near enough and inside the main camera's frustum go into
// visibleLights (TiledLights.h) with their flickered colour and radius, nearest first.
//
// Thread: the "updateCullLights" job on a worker; the map's light list is walked under its
// lightsMutex for both passes, so scripts and buildings cannot change it meanwhile.
#pragma once

#include "game/map/GameMap.h"

#include <cstdint>
#include <mutex>

namespace QNL {

class Camera;

// The game map's lights against the camera.
void updateCullLights(const Camera* camera, uint64_t frameStep);
// The same over a given light list and its mutex.
void updateCullLights(ObjectList<LightObject>& lights, std::mutex& lightsMutex, const Camera& camera, uint64_t frameStep);

// The flicker factors of a light's time (colour, radius).
float lightColourFlicker(uint64_t time);
float lightRadiusFlicker(uint64_t time);

} // namespace QNL
