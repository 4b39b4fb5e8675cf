// The base of the game cameras. Each camera keeps a target state (angles, distance, height of
// its point) that input, scripts and the camera manager set, and a current state that its
// per-frame update moves toward the target; from them it derives the eye (getLookFrom) and
// the point looked at (getLookTo). Cameras are made, replaced and deleted only by the camera
// manager. Main thread only.
#pragma once

#include <plat/d3dx.h>

#include <atomic>
#include <cstdint>
#include <initializer_list>

namespace pugi {
class xml_node;
}

namespace QNL {

class CameraBase {
public:
    // Default state; without a predecessor.
    CameraBase();
    // Copies the point and the four angles; both heights take the predecessor's height and
    // both distances its current distance. A null predecessor gives the default state.
    explicit CameraBase(const CameraBase* from);
    virtual ~CameraBase();
    CameraBase(const CameraBase&) = delete;
    CameraBase& operator=(const CameraBase&) = delete;

    // The eye.
    virtual D3DXVECTOR3 getLookFrom() const = 0;
    // The point looked at.
    virtual D3DXVECTOR3 getLookTo() const = 0;
    virtual void setCurrentAngleX(float a);
    virtual void setCurrentAngleY(float a);
    // Zooms in (true) or out; the base does nothing.
    virtual void scaleDist(bool in);
    // Turns by degrees (scaled by the mouse sensitivity); the base does nothing.
    virtual void rotate(float dYaw, float dPitch);
    // Pans along dir for ms milliseconds; the base does nothing.
    virtual void move(const D3DXVECTOR3& dir, uint64_t ms);
    // Moves the current state toward the target state.
    virtual void update(uint32_t ms) = 0;

    // Point and both heights exactly (no clamp), then tells the game the camera moved.
    void setPos(const D3DXVECTOR3& p);
    // Point (x, z) kept on the map, height from the terrain; tells the game.
    void setPos(const D3DXVECTOR2& p);
    void setPos(float x, float z);
    // Point exactly; the height follows smoothly; tells the game.
    void follow(const D3DXVECTOR3& p);
    // (posX, height, posZ).
    D3DXVECTOR3 getPos() const { return D3DXVECTOR3(posX, height, posZ); }

    float getAngleX() const { return angleX; }
    void setAngleX(float a);
    float getAngleY() const { return angleY; }
    void setAngleY(float a);
    float getCurrentAngleX() const { return currentAngleX; }
    float getCurrentAngleY() const { return currentAngleY; }
    float getDist() const { return dist; }
    void setDist(float d);
    float getCurrCamDist() const { return currCamDist; }
    void setCurrCamDist(float d);

    // Keeps the point on the map and puts the target height on the terrain (plus the
    // camera's height offset, never below 0); the height too unless keepHeight. Nothing
    // without a landscape.
    void clampToTerrain(bool keepHeight);

    // The camera's seven attributes on a node of the level document.
    void load(const pugi::xml_node& node);
    void save(pugi::xml_node& node) const;

    // Live cameras.
    static std::atomic<uint64_t> liveCount;

    D3DXVECTOR3 viewPoint{0.0f, 0.0f, 0.0f};
    float posX = 0.0f;
    float posZ = 0.0f;
    float currentAngleX = 0.7853982f;
    float currentAngleY = 0.0f;
    float angleX = 0.7853982f;
    float angleY = 0.0f;
    float dist = 35.0f;
    float currCamDist = 35.0f;
    float height = 0.0f;
    float targetHeight = 0.0f;

protected:
    // False, with a line, when a value is no finite number: the setters (the scripts' way in)
    // then leave the camera as it is, whose eye would otherwise be no point.
    static bool finiteInput(const char* call, std::initializer_list<float> values);
    // The mouse turn of degrees at a sensitivity in radians, whole circles of the azimuth left
    // out (a huge motion in one frame would leave an angle too coarse to turn by a pixel); false,
    // with a line, when either turn is no finite number (a sensitivity of no number).
    static bool turnInRadians(float sensitivity, float dYaw, float dPitch, float& yaw, float& pitch);
    // The share 1 - exp(-ms * coefficient) of the way to a target that an update covers, held in
    // [0, 1]: a mod's coefficient below 0 or of no number moves nothing rather than away.
    static float easeShare(float ms, float coefficient);
    // The orbiting eye: point + currCamDist * (cos Y sin X, cos X, sin Y sin X).
    D3DXVECTOR3 orbitEye() const;
};

// Adds delta to a live-instance counter with a compare-and-swap loop.
void changeLiveCount(std::atomic<uint64_t>& counter, int64_t delta);

} // namespace QNL
