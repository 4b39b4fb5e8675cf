// Shared set-up of the camera tests: known camera parameters, no landscape, no keys held,
// the default hot keys, a city game with a fresh city camera.
#pragma once

#include <game/app/Brackenmoor.h>
#include <game/config/GameConfig.h>
#include <game/input/CameraManager.h>
#include <game/map/GameMap.h>
#include <game/ui/HotkeyTable.h>
#include <game/world/Game.h>
#include <game/world/GameTime.h>

#include <engine/gui/InputManager.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace cameratest {

// The configuration over the shipped cfg tables, copied into the test folder once.
inline QNL::GameConfig* config() {
    if (!std::filesystem::exists("cfg"))
        std::filesystem::copy(std::filesystem::path(BRK_SOURCE_DIR) / "data" / "cfg", "cfg",
                              std::filesystem::copy_options::recursive);
    return QNL::GameConfig::getInstance();
}

inline void setParam(const std::string& name, float value) {
    QNL::GameParams& params = config()->params;
    const auto& floats = QNL::GameParams::floatNames;
    const auto f = std::find(floats.begin(), floats.end(), name);
    if (f != floats.end()) {
        params.floatValues[static_cast<size_t>(f - floats.begin())] = value;
        return;
    }
    const auto& uints = QNL::GameParams::uintNames;
    const auto u = std::find(uints.begin(), uints.end(), name);
    ASSERT_NE(u, uints.end()) << name;
    params.uintValues[static_cast<size_t>(u - uints.begin())] = static_cast<uint32_t>(value);
}

inline float length3(const D3DXVECTOR3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Holds a key (DirectInput code) in the input manager's key state.
inline void holdKey(int key) { QNL::InputManager::getInstance()->keys[key] = 0x80; }

class CameraFixture : public ::testing::Test {
protected:
    void SetUp() override {
        setParam("cameraHeightOffset", 2.0f);
        setParam("cameraSpeed", 1.0f);
        setParam("cameraDistanceMin", 10.0f);
        setParam("cameraDistanceMax", 100.0f);
        setParam("cameraHeightSpeedCoeficient", 0.01f);
        setParam("cameraDistanceSpeedCoeficient", 0.01f);
        setParam("cameraAngleSpeedCoeficient", 0.01f);
        setParam("cameraTimeToCitizenView", 1000.0f);
        setParam("cameraTimeFromCitizenView", 2000.0f);
        setParam("cameraOffsetScroll", 20.0f);
        setParam("cameraBtnRotateSpeed", 90.0f);
        QNL::mouseSensitivity = 1.0f;
        QNL::mouseSensitivityChar = 0.5f;
        QNL::mouseSensitivityCharEnabled = false;
        QNL::mouseInversion = false;
        QNL::GameMap::getInstance()->setLandscape(0, {});
        QNL::InputManager* input = QNL::InputManager::getInstance();
        std::memset(input->keys, 0, sizeof input->keys);
        QNL::HotkeyTable::getInstance()->current = QNL::HotkeyTable::getInstance()->defaults;
        QNL::Game& game = QNL::Game::instance();
        game.gameMode = QNL::GAME_MODE_CITY;
        game.workerControlled = nullptr;
        game.workerFollow = nullptr;
        game.deactivationMask = 0;
        manager().reset();
    }

    void TearDown() override {
        std::memset(QNL::InputManager::getInstance()->keys, 0, sizeof QNL::InputManager::getInstance()->keys);
        QNL::Game::instance().workerControlled = nullptr;
        QNL::GameMap::getInstance()->setLandscape(0, {});
        manager().reset();
        QNL::Game::instance().gameMode = QNL::GAME_MODE_CITY;
    }

    static QNL::CameraManager& manager() { return QNL::Game::instance().getCameraManager(); }
    static QNL::CameraBase* camera() { return manager().getCamera(); }
};

} // namespace cameratest
