// Shared set-up of the camera tests: known camera parameters, no landscape, no keys held,
// the default hot keys, a city game with a fresh city camera; citizens that are living
// objects with a path agent and a skeleton on a flat landscape.
#pragma once

#include "tests/support/AnimFixtures.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/GameParamsTestSupport.h"
#include "tests/support/NavigationTestSupport.h"
#include "tests/support/ScenePrefabs.h"
#include "tests/support/TestFiles.h"

#include <game/app/Brackenmoor.h>
#include <game/citizens/Human.h>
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
#include <memory>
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
    ASSERT_TRUE(testsupport::setGameParamByName(config()->params, name, value)) << name;
}

inline float length3(const D3DXVECTOR3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Holds a key (DirectInput code) in the input manager's key state.
inline void holdKey(int key) { QNL::InputManager::getInstance()->keys[key] = 0x80; }


// A citizen with a path agent at (x, z) on a flat 512 x 512 landscape at the given ground
// height, facing the way given, with its skeleton and no animation yet.
inline std::shared_ptr<QNL::Human> makeCameraCitizen(float x, float z, float ground, const D3DXVECTOR2& facing) {
    testsupport::setLandHeights(512, std::vector<float>(512 * 512, ground));
    testsupport::buildOpenNavigation();
    testsupport::writeCharacter("camtest", "people/camtest.prefab", {{"root"}},
                                testsupport::namedClips({{"stay", 1.0f}, {"forward", 1.0f}, {"skip", 1.0f},
                                                         {"walk", 1.0f}, {"sit", 1.0f}}));
    auto citizen = std::make_shared<QNL::Human>();
    citizen->initSkeleton("camtest");
    EXPECT_TRUE(citizen->initFromConfig(D3DXVECTOR3(x, 0.0f, z)));
    citizen->setDir(facing);
    return citizen;
}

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
        testsupport::setLandHeights(0, {});
        QNL::InputManager* input = QNL::InputManager::getInstance();
        std::memset(input->keys, 0, sizeof input->keys);
        QNL::HotkeyTable::getInstance()->current = QNL::HotkeyTable::getInstance()->defaults;
        QNL::Game& game = QNL::Game::instance();
        game.gameMode = QNL::GAME_MODE_CITY;
        game.setControlledCitizen(nullptr);
        game.workerFollow.reset();
        game.deactivateMask = 0;
        manager().reset();
    }

    void TearDown() override {
        std::memset(QNL::InputManager::getInstance()->keys, 0, sizeof QNL::InputManager::getInstance()->keys);
        QNL::Game::instance().setControlledCitizen(nullptr);
        testsupport::setLandHeights(0, {});
        manager().reset();
        QNL::Game::instance().gameMode = QNL::GAME_MODE_CITY;
    }

    static QNL::CameraManager& manager() { return QNL::Game::instance().getCameraManager(); }
    static QNL::CameraBase* camera() { return manager().getCamera(); }

    // Box models for the camera citizens' bodies.
    testsupport::CodeMadePrefabs prefabs;
};

} // namespace cameratest
