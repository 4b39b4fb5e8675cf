// The cameras as the scripts see them: the manager of the game object, its flags, the
// camera's placement and the mode constants.
#include "CameraTestSupport.h"

#include "tests/game/script/GameLuaTestSupport.h"
#include "tests/support/LogMessages.h"

#include <game/script/GameLuaMachine.h>

#include <engine/core/Log.h>

#include <array>
#include <string>

using cameratest::CameraFixture;

class CameraScriptApi : public CameraFixture {
protected:
    void SetUp() override {
        CameraFixture::SetUp();
        QNL::test::writeFile("scripts/main.lua", "");
        QNL::GameLuaMachine::processorCountOverride = 1;
        QNL::test::startSession(*QNL::GameLuaMachine::getInstance());
        // The session start resets the game object.
        QNL::Game::instance().gameMode = QNL::GAME_MODE_CITY;
        manager().reset();
    }

    void TearDown() override {
        QNL::GameLuaMachine::destroyInstance();
        CameraFixture::TearDown();
    }

    // The chunk's result as text.
    static std::string cameraScriptEval(const std::string& chunk) {
        QNL::GameLuaMachine* machine = QNL::GameLuaMachine::getInstance();
        lua_State* L = machine->getMainState();
        machine->doString("return tostring(" + chunk + ")");
        const char* text = lua_tostring(L, -1);
        const std::string result = text ? text : "nil";
        lua_settop(L, 0);
        return result;
    }

    static void cameraScriptRun(const std::string& chunk) { QNL::GameLuaMachine::getInstance()->doString(chunk); }
};

TEST_F(CameraScriptApi, ScriptsDriveTheCameraManager) {
    EXPECT_EQ(cameraScriptEval("CAMERA_SCRIPT_MODE + CAMERA_IGNORE_ACTION + GAME_MODE_SCRIPT"), "14");
    cameraScriptRun("getGame():getCameraManager():setCameraTransformIgnore(CAMERA_IGNORE_MOVE)");
    EXPECT_EQ(manager().ignoreFlags, QNL::CAMERA_IGNORE_MOVE);
    cameraScriptRun("getGame():getCameraManager():getCamera():setPos(D3DXVECTOR3(1, 2, 3))");
    EXPECT_EQ(camera()->getPos(), D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(cameraScriptEval("getGame():getCameraManager():getCamera():getLookTo().z"), "3");
    cameraScriptRun("getGame():getCameraManager():animationAddPoint(100, 4, 5, 6, 0, 0, 0)");
    cameraScriptRun("getGame():getCameraManager():animationPrepare()");
    cameraScriptRun("getGame():getCameraManager():animationStart()");
    EXPECT_EQ(manager().getCameraMode(), QNL::CAMERA_SCRIPT_MODE);
    EXPECT_EQ(cameraScriptEval("getGame():getCameraManager():getCameraMode()"), "4");
}

// A script's value that is no finite number is logged and leaves the camera as it was: its
// eye would be no point, and every culling test would pass.
TEST_F(CameraScriptApi, ValuesThatAreNoFiniteNumbersLeaveTheCameraAsItWas) {
    QNL::openLogFile();
    cameraScriptRun("cam = getGame():getCameraManager():getCamera() nan = 0 / 0 inf = 1 / 0");
    const auto state = [] {
        const QNL::CameraBase& c = *camera();
        return std::array<float, 10>{c.posX,          c.posZ,          c.height, c.targetHeight, c.angleX,
                                     c.angleY,        c.currentAngleX, c.currentAngleY, c.dist,  c.currCamDist};
    };
    const std::pair<const char*, const char*> calls[] = {
        {"cam:setPos(D3DXVECTOR3(nan, 2, 3))", "CameraBase::setPos"},
        {"cam:setPos(D3DXVECTOR2(inf, 2))", "CameraBase::setPos"},
        {"cam:setPos(1, nan)", "CameraBase::setPos"},
        {"cam:follow(D3DXVECTOR3(1, -inf, 3))", "CameraBase::follow"},
        {"cam:setAngleX(nan)", "CameraBase::setAngleX"},
        {"cam:setAngleY(inf)", "CameraBase::setAngleY"},
        {"cam:setCurrentAngleX(nan)", "CameraBase::setCurrentAngleX"},
        {"cam:setCurrentAngleY(-inf)", "CameraBase::setCurrentAngleY"},
        {"cam:setDist(nan)", "CameraBase::setDist"},
        {"cam:setCurrCamDist(inf)", "CameraBase::setCurrCamDist"},
        {"cam:rotate(nan, 0)", "CameraBase::rotate"},
        {"cam:move(D3DXVECTOR3(nan, 0, 1), 100)", "CameraBase::move"},
        {"getGame():getCameraManager():moveCameraTo(D3DXVECTOR2(nan, 5))", "CameraManager::moveCameraTo"},
        {"getGame():getCameraManager():moveCameraTo(D3DXVECTOR2(5, -inf))", "CameraManager::moveCameraTo"},
    };
    for (const auto& [call, name] : calls) {
        const std::array<float, 10> before = state();
        cameraScriptRun(call);
        EXPECT_EQ(state(), before) << call;
        EXPECT_TRUE(testsupport::logHas(std::string("Error! ") + name +
                                        ": a value that is no finite number, the camera stays"))
            << call;
    }
    cameraScriptRun("cam:setDist(20)");
    EXPECT_EQ(camera()->dist, 20.0f);
    cameraScriptRun("cam, nan, inf = nil, nil, nil");
}
