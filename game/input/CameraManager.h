// The camera manager: owns the current game camera and picks its kind from the game mode,
// runs the transitions between the city and first-person views, plays scripted camera
// paths (one for the camera's point, one for the point it looks at) and keeps the flags with
// which scripts switch off parts of the player's camera control. A member of the game
// object; main thread only, no locks.
#pragma once

#include "game/input/CameraBase.h"

#include <plat/d3dx.h>

#include <cstdint>
#include <atomic>
#include <memory>
#include <vector>

namespace QNL {

constexpr int32_t CAMERA_CITY_MODE = 0;
constexpr int32_t CAMERA_CITIZEN_MODE = 1;
constexpr int32_t CAMERA_TO_CITIZEN_MODE = 2;
constexpr int32_t CAMERA_TO_CITY_MODE = 3;
constexpr int32_t CAMERA_SCRIPT_MODE = 4;

constexpr uint32_t CAMERA_IGNORE_SCROLL = 1;
constexpr uint32_t CAMERA_IGNORE_MOVE = 2;
constexpr uint32_t CAMERA_IGNORE_ROTATE = 4;
constexpr uint32_t CAMERA_IGNORE_ACTION = 8;

constexpr uint32_t GAME_MODE_CITY = 0;
constexpr uint32_t GAME_MODE_CITIZEN = 1;
constexpr uint32_t GAME_MODE_SCRIPT = 2;

// One knot of a cubic Bezier path.
struct PathPoint {
    uint32_t time = 0;
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    // position - tangent: second control point of the segment that ends here.
    D3DXVECTOR3 inControl{0.0f, 0.0f, 0.0f};
    // position + tangent: first control point of the segment that starts here.
    D3DXVECTOR3 outControl{0.0f, 0.0f, 0.0f};
};

class CameraManager {
public:
    // No camera until the first reset.
    CameraManager() = default;
    ~CameraManager() = default;
    CameraManager(const CameraManager&) = delete;
    CameraManager& operator=(const CameraManager&) = delete;

    // The game object's camera manager.
    static CameraManager* getInstance();

    // Back to the start: no flags, no animation, a city camera with the default state.
    void reset();

    // The current camera; null before the first reset. Replaced on every mode change.
    CameraBase* getCamera() const { return camera.get(); }
    int32_t getCameraMode() const { return cameraMode; }

    void setCameraTransformIgnore(unsigned flags) { ignoreFlags = flags; }
    void resetCameraTransformIgnore() { ignoreFlags = 0; }
    bool isCameraTransformIgnore(unsigned flag) const { return (ignoreFlags & flag) != 0; }

    // Puts the camera's point at (p.x, p.y) on the map and stops following a citizen.
    void moveCameraTo(const D3DXVECTOR2& p);
    // Replaces the camera for the game mode just set.
    void switchCamera();
    // Ends a transition once the transition camera has settled; deletes that camera.
    void finishTransition();
    // Builds the camera of a mode from the current one and replaces it; other modes leave
    // no camera. Does not change the camera mode.
    void createCamera(int32_t mode);

    // Scripted animation.
    void animationClear();
    void animationAddPoint(float time, float x, float y, float z, float tx, float ty, float tz);
    void animationAddViewPoint(float time, float x, float y, float z, float tx, float ty, float tz);
    void animationPrepare();
    void animationStart();
    // Advances the playback by ms and places the script camera; ends the script mode at
    // the end time.
    void animationUpdate(unsigned ms);
    void animationUpdateGraphics() {}

    // Set when a playback step placed the camera; the map's update takes it and tells the
    // map script (another thread).
    std::atomic<bool> animationMoved{false};
    uint32_t ignoreFlags = 0;
    std::unique_ptr<CameraBase> camera;
    int32_t cameraMode = CAMERA_CITY_MODE;
    uint32_t animationTime = 0;
    uint32_t animationEndTime = 0;
    std::vector<PathPoint> positionPath;
    std::vector<PathPoint> viewPointPath;
};

// Tells the game the camera moved: the current tool's preview refreshes and the window
// manager hides the citizens' popups for a while.
void notifyCameraMoved();

// The point of a path at a time: on the segment holding it, by the time fraction (or, with
// byLength, by that fraction of the segment's length); the last knot when no segment holds
// it. The path must not be empty.
D3DXVECTOR3 samplePath(const std::vector<PathPoint>& path, unsigned time, bool byLength);
// Length of a cubic Bezier segment along a 1000-point polyline.
float bezierLength(const D3DXVECTOR3& p0, const D3DXVECTOR3& c1, const D3DXVECTOR3& c2, const D3DXVECTOR3& p3);
// The point at a fraction of the segment's length; P3 beyond its end.
D3DXVECTOR3 bezierPointAtLength(const D3DXVECTOR3& p0, const D3DXVECTOR3& c1, const D3DXVECTOR3& c2,
                                const D3DXVECTOR3& p3, float fraction);

} // namespace QNL
