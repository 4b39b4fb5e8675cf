#include "game/render/UpdateCullLights.h"

#include "game/map/LightObject.h"
#include "game/render/TiledLights.h"

#include <engine/scene/Camera.h>
#include <engine/scene/Frustum.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace QNL {

namespace updatecull {

constexpr float pi = 3.14159265358979f;

// Small lights are dropped by distance before the frustum test.
bool tooFarForItsSize(float distanceSquared, float radius) {
    return (distanceSquared > 40000.0f && radius < 2.0f) || (distanceSquared > 160000.0f && radius < 4.0f);
}

// A script may give a light any numbers: one without a finite place, reach and colour cannot be
// culled or lit, and is left out.
bool drawable(const LightObject& light) {
    return std::isfinite(light.position.x) && std::isfinite(light.position.y) && std::isfinite(light.position.z) &&
           std::isfinite(light.radius) && std::isfinite(light.colour.x) && std::isfinite(light.colour.y) &&
           std::isfinite(light.colour.z);
}

// The truncated squared distance; lights beyond the 32-bit range share the last key.
uint32_t sortKeyOf(float distanceSquared) {
    constexpr float beyond = 4294967296.0f;
    const uint32_t truncated = distanceSquared < beyond ? static_cast<uint32_t>(distanceSquared) : UINT32_MAX;
    return truncated | 0xFFu;
}

} // namespace updatecull

float lightColourFlicker(uint64_t time) {
    const float t = static_cast<float>(time % 30000) * 0.0001f * updatecull::pi;
    const float c = std::cos(t);
    return c * c * std::cos(3.0f * t) * std::cos(5.0f * t) * 0.1f + 1.01f + std::sin(25.0f * t) * 0.05f;
}

float lightRadiusFlicker(uint64_t time) {
    const float t = static_cast<float>(time % 60000) * 0.00005f * updatecull::pi;
    const float c = std::cos(t);
    return c * c * std::cos(3.0f * t) * std::cos(5.0f * t) * 0.025f + 0.965f + std::sin(25.0f * t) * 0.01f;
}

void updateCullLights(ObjectList<LightObject>& lights, std::mutex& lightsMutex, const Camera& camera, uint64_t frameStep) {
    std::lock_guard<std::mutex> lock(lightsMutex);
    for (const std::shared_ptr<LightObject>& light : lights)
        light->followAttachment();

    const D3DXVECTOR3 eye = camera.eye;
    visibleLights.clear();
    for (const std::shared_ptr<LightObject>& light : lights) {
        light->time += frameStep;
        if (!updatecull::drawable(*light))
            continue;
        const D3DXVECTOR3 toEye = light->position - eye;
        const float distanceSquared = toEye.x * toEye.x + toEye.y * toEye.y + toEye.z * toEye.z;
        if (updatecull::tooFarForItsSize(distanceSquared, light->radius))
            continue;
        if (!testSphereInFrustum(camera.frustum, light->position, light->radius))
            continue;
        VisibleLight visible;
        visible.position[0] = light->position.x;
        visible.position[1] = light->position.y;
        visible.position[2] = light->position.z;
        visible.radius = light->radius * lightRadiusFlicker(light->time);
        const float flicker = lightColourFlicker(light->time);
        visible.colour[0] = light->colour.x * flicker;
        visible.colour[1] = light->colour.y * flicker;
        visible.colour[2] = light->colour.z * flicker;
        visible.sortKey = updatecull::sortKeyOf(distanceSquared);
        visibleLights.push_back(visible);
    }
    std::sort(visibleLights.begin(), visibleLights.end(),
              [](const VisibleLight& a, const VisibleLight& b) { return a.sortKey < b.sortKey; });
}

void updateCullLights(const Camera* camera, uint64_t frameStep) {
    GameMap* map = GameMap::getInstance();
    updateCullLights(map->lights, map->lightsMutex, *camera, frameStep);
}

} // namespace QNL
