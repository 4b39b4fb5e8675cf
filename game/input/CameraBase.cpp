#include "game/input/CameraBase.h"

#include "game/config/GameConfig.h"
#include "game/input/CameraManager.h"
#include "game/map/GameMap.h"

#include <engine/core/Log.h>
#include <engine/core/MathUtils.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>

namespace QNL {

std::atomic<uint64_t> CameraBase::liveCount{0};

void changeLiveCount(std::atomic<uint64_t>& counter, int64_t delta) {
    uint64_t current = counter.load();
    while (!counter.compare_exchange_weak(current, current + static_cast<uint64_t>(delta))) {
    }
}

CameraBase::CameraBase() { changeLiveCount(liveCount, 1); }

CameraBase::CameraBase(const CameraBase* from) {
    changeLiveCount(liveCount, 1);
    if (!from)
        return;
    posX = from->posX;
    posZ = from->posZ;
    currentAngleX = from->currentAngleX;
    currentAngleY = from->currentAngleY;
    angleX = from->angleX;
    angleY = from->angleY;
    height = targetHeight = from->height;
    dist = currCamDist = from->currCamDist;
}

CameraBase::~CameraBase() { changeLiveCount(liveCount, -1); }

void CameraBase::scaleDist(bool) {}

void CameraBase::rotate(float, float) {}

void CameraBase::move(const D3DXVECTOR3&, uint64_t) {}

bool CameraBase::finiteInput(const char* call, std::initializer_list<float> values) {
    for (float value : values)
        if (!std::isfinite(value)) {
            QLOG(2) << "Error! CameraBase::" << call
                    << ": a value that is no finite number, the camera stays";
            return false;
        }
    return true;
}

bool CameraBase::turnInRadians(float sensitivity, float dYaw, float dPitch, float& yaw, float& pitch) {
    constexpr float circle = 2.0f * kPi;
    const float fullYaw = sensitivity * dYaw * kPi / 180.0f;
    pitch = sensitivity * dPitch * kPi / 180.0f;
    if (!finiteInput("rotate", {fullYaw, pitch}))
        return false;
    yaw = std::fmod(fullYaw, circle);
    return true;
}

float CameraBase::easeShare(float ms, float coefficient) {
    const float share = 1.0f - std::exp(-ms * coefficient);
    return share > 0.0f ? std::min(share, 1.0f) : 0.0f;
}

void CameraBase::setCurrentAngleX(float a) {
    if (finiteInput("setCurrentAngleX", {a}))
        currentAngleX = a;
}

void CameraBase::setCurrentAngleY(float a) {
    if (finiteInput("setCurrentAngleY", {a}))
        currentAngleY = a;
}

void CameraBase::setAngleX(float a) {
    if (finiteInput("setAngleX", {a}))
        angleX = a;
}

void CameraBase::setAngleY(float a) {
    if (finiteInput("setAngleY", {a}))
        angleY = a;
}

void CameraBase::setDist(float d) {
    if (finiteInput("setDist", {d}))
        dist = d;
}

void CameraBase::setCurrCamDist(float d) {
    if (finiteInput("setCurrCamDist", {d}))
        currCamDist = d;
}

void CameraBase::setPos(const D3DXVECTOR3& p) {
    if (!finiteInput("setPos", {p.x, p.y, p.z}))
        return;
    posX = p.x;
    posZ = p.z;
    height = targetHeight = p.y;
    notifyCameraMoved();
}

void CameraBase::setPos(const D3DXVECTOR2& p) { setPos(p.x, p.y); }

void CameraBase::setPos(float x, float z) {
    if (!finiteInput("setPos", {x, z}))
        return;
    posX = x;
    posZ = z;
    clampToTerrain(false);
    notifyCameraMoved();
}

void CameraBase::follow(const D3DXVECTOR3& p) {
    if (!finiteInput("follow", {p.x, p.y, p.z}))
        return;
    posX = p.x;
    posZ = p.z;
    targetHeight = p.y;
    notifyCameraMoved();
}

void CameraBase::clampToTerrain(bool keepHeight) {
    GameMap* map = GameMap::getInstance();
    if (!map->hasLandscape())
        return;
    const float s = static_cast<float>(map->getLandSize()) - 1.1f;
    posX = std::max(std::min(posX, s), 1.0f);
    posZ = std::max(std::min(posZ, s), 1.0f);
    // A mod's offset of no finite number counts as none.
    const float offset = GameConfig::getInstance()->params.getFloat("cameraHeightOffset");
    targetHeight = std::max(map->getTerrainHeight(posX, posZ) + (std::isfinite(offset) ? offset : 0.0f), 0.0f);
    if (!keepHeight)
        height = targetHeight;
}

D3DXVECTOR3 CameraBase::orbitEye() const {
    const float sx = std::sin(currentAngleX);
    return D3DXVECTOR3(posX + std::cos(currentAngleY) * currCamDist * sx, height + std::cos(currentAngleX) * currCamDist,
                       posZ + std::sin(currentAngleY) * currCamDist * sx);
}

namespace {

const char* const distName = "cam_dist";
// Older documents spell it with a Cyrillic first letter.
const char* const distNameCyrillic = "\xD1\x81" "am_dist";

} // namespace

void CameraBase::load(const pugi::xml_node& node) {
    pugi::xml_attribute distAttr = node.attribute(distName);
    if (!distAttr)
        distAttr = node.attribute(distNameCyrillic);
    // A value that is no number (a damaged save) reads as 0, as a missing one does.
    const auto read = [](const pugi::xml_attribute& attribute) {
        const float value = attribute.as_float(0.0f);
        return std::isfinite(value) ? value : 0.0f;
    };
    const float minDist = GameConfig::getInstance()->params.getFloat("cameraDistanceMin");
    dist = std::max(read(distAttr), minDist);
    currCamDist = dist;
    currentAngleX = read(node.attribute("camera_angle_x"));
    currentAngleY = read(node.attribute("camera_angle_y"));
    angleX = read(node.attribute("camera_angle_x2"));
    angleY = read(node.attribute("camera_angle_y2"));
    posX = read(node.attribute("camera_pos_x"));
    posZ = read(node.attribute("camera_pos_z"));
    rotate(0.0f, 0.0f);
    clampToTerrain(false);
}

void CameraBase::save(pugi::xml_node& node) const {
    node.append_attribute(distName).set_value(dist);
    node.append_attribute("camera_angle_x").set_value(currentAngleX);
    node.append_attribute("camera_angle_y").set_value(currentAngleY);
    node.append_attribute("camera_angle_x2").set_value(angleX);
    node.append_attribute("camera_angle_y2").set_value(angleY);
    node.append_attribute("camera_pos_x").set_value(posX);
    node.append_attribute("camera_pos_z").set_value(posZ);
}

} // namespace QNL
