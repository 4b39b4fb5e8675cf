#include "game/input/CameraManager.h"

#include "game/input/CameraCity.h"

namespace QNL {

CameraManager::CameraManager() : camera_(std::make_unique<CameraCity>()) {}

CameraManager::~CameraManager() = default;

void CameraManager::setCamera(std::unique_ptr<CameraBase> camera) {
    if (camera)
        camera_ = std::move(camera);
}

} // namespace QNL
