#include "game/input/CameraManager.h"

#include "game/actions/Action.h"
#include "game/actions/ActionController.h"
#include "game/actions/ActionManager.h"
#include "game/citizens/Human.h"
#include "game/config/GameConfig.h"
#include "game/input/CameraAnimation.h"
#include "game/input/CameraCitizen.h"
#include "game/input/CameraCity.h"
#include "game/input/CameraScript.h"
#include "game/ui/WindowManager.h"
#include "game/world/Game.h"

#include <engine/core/Log.h>
#include <engine/core/MathUtils.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace QNL {

CameraManager* CameraManager::getInstance() { return &Game::instance().getCameraManager(); }

void CameraManager::reset() {
    animationMoved = false;
    ignoreFlags = 0;
    animationTime = animationEndTime = 0;
    positionPath.clear();
    viewPointPath.clear();
    camera.reset();
    cameraMode = CAMERA_CITY_MODE;
    createCamera(CAMERA_CITY_MODE);
}

void CameraManager::createCamera(int32_t mode) {
    const CameraBase* from = camera.get();
    std::unique_ptr<CameraBase> made;
    switch (mode) {
    case CAMERA_CITY_MODE:
        made = std::make_unique<CameraCity>(from);
        break;
    case CAMERA_CITIZEN_MODE:
        made = std::make_unique<CameraCitizen>(from);
        break;
    case CAMERA_TO_CITIZEN_MODE:
    case CAMERA_TO_CITY_MODE:
        made = std::make_unique<CameraAnimation>(from);
        break;
    case CAMERA_SCRIPT_MODE:
        made = std::make_unique<CameraScript>(from);
        break;
    default:
        break;
    }
    camera = std::move(made);
}

void CameraManager::moveCameraTo(const D3DXVECTOR2& p) {
    // A script's point that is no number would make the eye no point.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
        QLOG(2) << "Error! CameraManager::moveCameraTo: a value that is no finite number, the camera stays";
        return;
    }
    camera->posX = p.x;
    camera->posZ = p.y;
    camera->clampToTerrain(false);
    notifyCameraMoved();
    Game::instance().resetWorkerFollow();
}

void CameraManager::switchCamera() {
    Game& game = Game::instance();
    Human* citizen = game.getWorkerControlled();
    switch (game.gameMode) {
    case GAME_MODE_CITIZEN:
        if (cameraMode == CAMERA_CITIZEN_MODE) {
            createCamera(CAMERA_CITIZEN_MODE);
            return;
        }
        cameraMode = CAMERA_TO_CITIZEN_MODE;
        createCamera(CAMERA_TO_CITIZEN_MODE);
        camera->dist = 0.0f;
        if (citizen) {
            // Ends behind the citizen, looking the way it faces.
            const D3DXVECTOR2 facing = citizen->getDir();
            camera->angleY = vectorAngle(-facing.x, -facing.y);
            camera->angleX = 1.57f;
        }
        return;
    case GAME_MODE_SCRIPT: {
        const float angleX = camera->angleX;
        const float angleY = camera->angleY;
        const float currentAngleX = camera->currentAngleX;
        const float dist = camera->dist;
        cameraMode = CAMERA_SCRIPT_MODE;
        createCamera(CAMERA_SCRIPT_MODE);
        camera->angleX = angleX;
        camera->angleY = angleY;
        camera->setCurrentAngleX(currentAngleX);
        camera->setCurrentAngleY(angleY);
        camera->dist = camera->currCamDist = dist;
        return;
    }
    case GAME_MODE_CITY: {
        const bool fromScript = cameraMode == CAMERA_SCRIPT_MODE;
        if (fromScript) {
            cameraMode = CAMERA_CITY_MODE;
            const D3DXVECTOR3 lookTo = camera->getLookTo();
            camera->posX = lookTo.x;
            camera->posZ = lookTo.z;
            camera->height = camera->targetHeight = lookTo.y;
            notifyCameraMoved();
        }
        if (cameraMode == CAMERA_CITY_MODE) {
            createCamera(CAMERA_CITY_MODE);
            // A script may look at a point off the map or above or under the land: the
            // city camera's point goes back on the map and its height eases to the land.
            if (fromScript)
                camera->clampToTerrain(true);
            return;
        }
        cameraMode = CAMERA_TO_CITY_MODE;
        createCamera(CAMERA_TO_CITY_MODE);
        {
            // A mod's limits may give no distance (no finite number, or below 0): the camera
            // would fly to no point and stay there.
            const GameParams& params = GameConfig::getInstance()->params;
            const float middle = (params.getFloat("cameraDistanceMin") + params.getFloat("cameraDistanceMax")) * 0.5f;
            if (std::isfinite(middle) && middle >= 0.0f)
                camera->dist = middle;
            else
                QLOG(2) << "Error! CameraManager::switchCamera: the distance limits give no distance, the camera "
                           "keeps its distance";
        }
        camera->angleX = 0.7853982f;
        if (citizen) {
            const D3DXVECTOR2 facing = citizen->getDir();
            const float a = vectorAngle(-facing.x, -facing.y);
            camera->setCurrentAngleY(a);
            camera->angleY = a;
        }
        return;
    }
    default:
        return;
    }
}

void CameraManager::finishTransition() {
    Human* citizen = Game::instance().getWorkerControlled();
    if (cameraMode == CAMERA_TO_CITIZEN_MODE) {
        cameraMode = CAMERA_CITIZEN_MODE;
        createCamera(CAMERA_CITIZEN_MODE);
        if (citizen) {
            const D3DXVECTOR2 facing = citizen->getDir();
            const float a = vectorAngle(facing.x, facing.y);
            camera->setCurrentAngleY(a);
            camera->angleY = a;
            camera->update(1);
        }
    } else if (cameraMode == CAMERA_TO_CITY_MODE) {
        cameraMode = CAMERA_CITY_MODE;
        createCamera(CAMERA_CITY_MODE);
        camera->update(1);
    }
}

void notifyCameraMoved() {
    // A tool whose preview depends on the view refreshes it.
    if (Action* tool = Game::instance().getActionManager().getAction())
        if (tool->controller)
            tool->controller->update();
    if (!WindowManager::hasInstance())
        return;
    WindowManager* windows = WindowManager::getInstance();
    windows->cameraMoved = true;
    windows->popupCameraTimer = GameConfig::getInstance()->params.getUint("popupCameraTimeout");
}

namespace {

// A knot's time in whole milliseconds. A script's negative or non-number time is 0 and one past the
// range the last millisecond, where the plain conversion is undefined.
uint32_t knotTime(float time) {
    constexpr float kLast = 4294967040.0f; // the largest float below 2^32
    if (!(time > 0.0f)) {
        if (time != 0.0f) {
            QLOG(3) << "camera path time " << time << " is not a time, taken as 0";
        }
        return 0;
    }
    if (time > kLast) {
        QLOG(3) << "camera path time " << time << " is too large, taken as " << kLast;
        return static_cast<uint32_t>(kLast);
    }
    return static_cast<uint32_t>(time);
}

PathPoint makePathPoint(float time, float x, float y, float z, float tx, float ty, float tz) {
    PathPoint point;
    point.time = knotTime(time);
    point.position = D3DXVECTOR3(x, y, z);
    point.inControl = D3DXVECTOR3(x - tx, y - ty, z - tz);
    point.outControl = D3DXVECTOR3(x + tx, y + ty, z + tz);
    return point;
}

// Appends a script's knot unless a point of it is no finite number: the playback would put the
// camera at no point, and the city camera after it would stay there.
void addKnot(std::vector<PathPoint>& path, const char* call, const PathPoint& point) {
    for (const D3DXVECTOR3* v : {&point.position, &point.inControl, &point.outControl})
        if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z)) {
            QLOG(2) << "Error! CameraManager::" << call
                    << ": a value that is no finite number, the knot is left out";
            return;
        }
    path.push_back(point);
}

D3DXVECTOR3 bezierPoint(const D3DXVECTOR3& p0, const D3DXVECTOR3& c1, const D3DXVECTOR3& c2, const D3DXVECTOR3& p3,
                        float u) {
    const float v = 1.0f - u;
    return p0 * (v * v * v) + c1 * (3.0f * v * v * u) + c2 * (3.0f * v * u * u) + p3 * (u * u * u);
}

float distance3(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    const D3DXVECTOR3 d = b - a;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

} // namespace

void CameraManager::animationClear() {
    animationTime = animationEndTime = 0;
    positionPath.clear();
    viewPointPath.clear();
}

void CameraManager::animationAddPoint(float time, float x, float y, float z, float tx, float ty, float tz) {
    addKnot(positionPath, "animationAddPoint", makePathPoint(time, x, y, z, tx, ty, tz));
}

void CameraManager::animationAddViewPoint(float time, float x, float y, float z, float tx, float ty, float tz) {
    addKnot(viewPointPath, "animationAddViewPoint", makePathPoint(time, x, y, z, tx, ty, tz));
}

void CameraManager::animationPrepare() {
    animationEndTime = positionPath.empty() ? 0 : positionPath.back().time;
    if (!viewPointPath.empty())
        animationEndTime = std::max(animationEndTime, viewPointPath.back().time);
}

void CameraManager::animationStart() {
    animationTime = 0;
    Game::instance().setGameMode(GAME_MODE_SCRIPT);
}

void CameraManager::animationUpdate(unsigned ms) {
    Game& game = Game::instance();
    if (animationEndTime == 0 || game.gameMode != GAME_MODE_SCRIPT || cameraMode != CAMERA_SCRIPT_MODE)
        return;
    animationTime = static_cast<uint32_t>(
        std::min<uint64_t>(static_cast<uint64_t>(animationTime) + ms, animationEndTime));
    if (!positionPath.empty()) {
        camera->setPos(samplePath(positionPath, animationTime, true));
        animationMoved = true;
    }
    if (!viewPointPath.empty())
        static_cast<CameraScript*>(camera.get())->lookAtPoint = samplePath(viewPointPath, animationTime, true);
    if (animationTime >= animationEndTime)
        game.setGameMode(GAME_MODE_CITY);
}

D3DXVECTOR3 samplePath(const std::vector<PathPoint>& path, unsigned time, bool byLength) {
    for (size_t i = 1; i < path.size(); ++i) {
        const PathPoint& a = path[i - 1];
        const PathPoint& b = path[i];
        if (a.time <= time && time < b.time) {
            const float u = static_cast<float>(time - a.time) / static_cast<float>(b.time - a.time);
            if (byLength)
                return bezierPointAtLength(a.position, a.outControl, b.inControl, b.position, u);
            return bezierPoint(a.position, a.outControl, b.inControl, b.position, u);
        }
    }
    return path.back().position;
}

float bezierLength(const D3DXVECTOR3& p0, const D3DXVECTOR3& c1, const D3DXVECTOR3& c2, const D3DXVECTOR3& p3) {
    float length = 0.0f;
    D3DXVECTOR3 previous = p0;
    for (float s = 0.001f; s < 1.0f; s += 0.001f) {
        const D3DXVECTOR3 q = bezierPoint(p0, c1, c2, p3, s);
        length += distance3(previous, q);
        previous = q;
    }
    return length;
}

D3DXVECTOR3 bezierPointAtLength(const D3DXVECTOR3& p0, const D3DXVECTOR3& c1, const D3DXVECTOR3& c2,
                                const D3DXVECTOR3& p3, float fraction) {
    const float target = fraction * bezierLength(p0, c1, c2, p3);
    float running = 0.0f;
    D3DXVECTOR3 previous = p0;
    for (float s = 0.001f; s < 1.0f; s += 0.001f) {
        const D3DXVECTOR3 q = bezierPoint(p0, c1, c2, p3, s);
        const float step = distance3(previous, q);
        if (target <= running + step) {
            // A zero step cannot be divided by: the point is the previous one.
            if (step <= 0.0f)
                return previous;
            return previous + (q - previous) * ((target - running) / step);
        }
        running += step;
        previous = q;
    }
    return p3;
}

} // namespace QNL
