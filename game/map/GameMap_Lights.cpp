// The map's light list: lights added by scripts and buildings, kept in UID order, optionally
// following a brush.
#include "game/map/GameMap.h"

#include <algorithm>

namespace QNL {

namespace {

template <class List> auto lowerBoundByUID(List& lights, ObjectUID uid) {
    return std::lower_bound(lights.begin(), lights.end(), uid,
                            [](const std::shared_ptr<LightObject>& light, ObjectUID id) { return light->getUID() < id; });
}

} // namespace

void LightObject::attach(const D3DXVECTOR3& offset, const BrushHandle& brush) {
    attachment.reset(new LightAttachment{brush, offset});
}

bool LightObject::followAttachment() {
    // A removed brush has no matrix: the light stays where it last was.
    if (!attachment || !attachment->brush.inUse())
        return false;
    D3DXVec3TransformCoord(&position, &attachment->offset, &attachment->brush.getWorldMatrix());
    return true;
}

ObjectUID GameMap::addLight(const D3DXVECTOR3& position, float radius, const D3DXVECTOR3& colour, int32_t parameter) {
    std::lock_guard<std::mutex> lock(lightsMutex);
    auto light = std::make_shared<LightObject>(newObjectUID(), position, radius, colour, parameter);
    const auto at = std::upper_bound(lights.begin(), lights.end(), light->getUID(),
                                     [](ObjectUID id, const std::shared_ptr<LightObject>& l) { return id < l->getUID(); });
    lights.insert(at, light);
    return light->getUID();
}

void GameMap::addLight(const std::shared_ptr<LightObject>& light) {
    if (!light)
        return;
    std::lock_guard<std::mutex> lock(lightsMutex);
    const auto at = std::upper_bound(lights.begin(), lights.end(), light->getUID(),
                                     [](ObjectUID id, const std::shared_ptr<LightObject>& l) { return id < l->getUID(); });
    lights.insert(at, light);
}

bool GameMap::removeLight(ObjectUID uid) {
    std::lock_guard<std::mutex> lock(lightsMutex);
    const auto it = lowerBoundByUID(lights, uid);
    if (it == lights.end() || (*it)->getUID() != uid)
        return false;
    lights.erase(it);
    return true;
}

LightObject* GameMap::getLight(ObjectUID uid) const {
    return findLight(uid).get();
}

std::shared_ptr<LightObject> GameMap::findLight(ObjectUID uid) const {
    std::lock_guard<std::mutex> lock(lightsMutex);
    const auto it = lowerBoundByUID(lights, uid);
    return it != lights.end() && (*it)->getUID() == uid ? *it : std::shared_ptr<LightObject>();
}

bool GameMap::attachLight(ObjectUID uid, const BrushHandle& brush, const D3DXVECTOR3& offset) {
    // Written under the list's mutex: the renderer reads attachments while it holds it.
    std::lock_guard<std::mutex> lock(lightsMutex);
    const auto it = lowerBoundByUID(lights, uid);
    if (it == lights.end() || (*it)->getUID() != uid)
        return false;
    (*it)->attach(offset, brush);
    return true;
}

bool GameMap::setLightPosition(ObjectUID uid, const D3DXVECTOR3& position) {
    std::lock_guard<std::mutex> lock(lightsMutex);
    const auto it = lowerBoundByUID(lights, uid);
    if (it == lights.end() || (*it)->getUID() != uid)
        return false;
    (*it)->position = position;
    return true;
}

void GameMap::updateAttachedLights() {
    std::lock_guard<std::mutex> lock(lightsMutex);
    for (const std::shared_ptr<LightObject>& light : lights)
        light->followAttachment();
}

} // namespace QNL
