// The camera manager: owns the one current game camera. (Stand-in: a city camera made with
// the manager; modes, transitions and paths come with the camera manager.)
#pragma once

#include "game/input/CameraBase.h"

#include <engine/core/TheSingleton.h>

#include <memory>

namespace QNL {

class CameraManager : public TheSingleton<CameraManager> {
public:
    CameraManager();
    ~CameraManager();
    CameraManager(const CameraManager&) = delete;
    CameraManager& operator=(const CameraManager&) = delete;

    // The current camera; never null.
    CameraBase* getCamera() const { return camera_.get(); }
    // Makes camera the current one; null is ignored.
    void setCamera(std::unique_ptr<CameraBase> camera);

private:
    std::unique_ptr<CameraBase> camera_;
};

} // namespace QNL
