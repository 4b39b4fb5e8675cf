// A new game's whole in-game frame through the game's own frame driver, captured headless as
// the presented picture: the lit world through the post effects and the HUD over it; a player
// who takes a citizen into the first person from its window and leaves with Escape; and a
// long run of frames that switch the camera modes, resize the window and enter and leave the
// first person while the simulation runs beside the rendering.
#include "game/app/BloomConfig.h"
#include "game/app/FrameTime.h"
#include "game/app/Brackenmoor.h"
#include "game/app/RenderDetails.h"
#include "game/app/WndFunc.h"
#include "game/citizens/Human.h"
#include "game/config/GameConfig.h"
#include "game/frame/Coroutines.h"
#include "game/frame/FrameUpdate.h"
#include "game/frame/GameFlow.h"
#include "game/frame/InterframeUpdate.h"
#include "game/frame/LoadingBackground.h"
#include "game/input/CameraManager.h"
#include "game/input/GameInput.h"
#include "game/map/GameMap.h"
#include "game/render/RenderStates.h"
#include "game/render/WorldRenderer.h"
#include "game/script/GameLuaMachine.h"
#include "game/buildings/Building.h"
#include "game/ui/WindowGame.h"
#include "game/ui/WindowLoading.h"
#include "game/ui/WindowManager.h"
#include "game/world/Game.h"
#include "game/world/StatusIcons.h"
#include "game/world/GameTime.h"

#include "GameSessionSupport.h"
#include "InGameFrameFixture.h"
#include "WindowTestSupport.h"
#include "tests/support/CapturedFrames.h"
#include "tests/support/LogMessages.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/InGameFrameSupport.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/TestFiles.h"

#include <engine/gui/GUIManager.h>
#include <engine/post/PostEffectBloom.h>
#include <engine/render/Graphics.h>
#include <engine/render/HardwareQuery.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/RenderView.h>
#include <engine/scene/PrefabManager.h>

#include <plat/testing/config.h>
#include <plat/testing/vfs.h>
#include <plat/trove.h>

#include <CEGUI/CEGUI.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

namespace {

class InGameFrame : public windowtest::InGameFrameTest {
protected:
    // The loading bar's total is the creation's budget (50 a wanted animal, 20 a wanted
    // object), and the creation filled it.
    void checkTheLoadingBarReachedItsTotal();
    // A selected house of the settlement gets a thin outline in the outline colour.
    void checkASelectedBuildingIsOutlined();
    // A citizen selected as a click selects it opens its window; its button takes the citizen
    // into the first person with the first-person bar; Escape gives the city camera back.
    void checkAPlayerTakesACitizenIntoTheFirstPersonAndEscapeLeavesIt();
    // Frames that resize the window and switch between the city, first-person and follow
    // cameras count each frame and never touch the renderer from another thread.
    void checkFramesThatSwitchCamerasResizeAndEnterTheFirstPerson();
};

// One new game for all checks: making it is most of the time these frames take.
TEST_F(InGameFrame, aNewGamesFrameShowsTheLitWorldAndHudAndLaterFramesEnterTheFirstPersonSwitchCamerasAndResize) {
    startNewGame();
    checkTheLoadingBarReachedItsTotal();
    checkTheLitWorldUnderTheHud();
    checkASelectedBuildingIsOutlined();
    checkAPlayerTakesACitizenIntoTheFirstPersonAndEscapeLeavesIt();
    checkFramesThatSwitchCamerasResizeAndEnterTheFirstPerson();
}

void InGameFrame::checkTheLoadingBarReachedItsTotal() {
    QNL::WindowLoading* loading = QNL::WindowManager::getInstance()->getLoadingWindow();
    ASSERT_NE(loading, nullptr);
    // The wanted objects and animals, as the creation logged them.
    long objects = -1, animals = -1;
    const std::regex objectsLine("Generate (\\d+) objects on map"), animalsLine("generated \\d+/(\\d+) animals");
    for (const std::string& line : testsupport::logMessages()) {
        std::smatch match;
        if (std::regex_match(line, match, objectsLine))
            objects = std::stol(match[1]);
        else if (std::regex_match(line, match, animalsLine))
            animals = std::stol(match[1]);
    }
    ASSERT_GT(objects, 0);
    ASSERT_GE(animals, 0);
    const uint32_t total = loading->getLoadCount();
    EXPECT_EQ(total, uint32_t(50 * animals + 20 * objects));
    // Past the total by one a building (doors and pivots) and one a building or road
    // (resources cleared from under it).
    const QNL::GameMap* map = QNL::GameMap::getInstance();
    const size_t buildings = map->getBuildings().size(), roads = map->getRoads().size();
    EXPECT_GE(buildings, 1u) << "the settlement";
    EXPECT_GE(loading->getLoadProgress(), total + buildings);
    EXPECT_LE(loading->getLoadProgress(), total + 2 * buildings + roads);
    EXPECT_GE(QNL::WindowLoading::progressValue(loading->getLoadProgress(), total), 1.0f);
}

void InGameFrame::checkASelectedBuildingIsOutlined() {
    // The settlement's building nearest the start point, where the city camera looks.
    QNL::GameMap* map = QNL::GameMap::getInstance();
    const D3DXVECTOR2 start(float(map->getStartPoint().x), float(map->getStartPoint().y));
    std::shared_ptr<QNL::Building> house;
    float nearest = 1e30f;
    for (const auto& building : map->getBuildings()) {
        const D3DXVECTOR2 d = building->getPos() - start;
        if (d.x * d.x + d.y * d.y < nearest) {
            nearest = d.x * d.x + d.y * d.y;
            house = building;
        }
    }
    ASSERT_TRUE(house);
    // Frames without the interface, the first unselected, the second selected.
    const auto pictureWithoutHud = [this] {
        QNL::btnGuiVisibleDown();
        frame();
        QNL::btnGuiVisibleDown();
        return lastCapture();
    };
    testsupport::startCaptures("captures");
    QNL::Game& game = QNL::Game::instance();
    game.selectObject(0);
    frame();
    const testsupport::CapturedFrame plain = pictureWithoutHud();
    game.selectObject(house->getUID());
    frame();
    const testsupport::CapturedFrame selected = pictureWithoutHud();
    game.selectObject(0);
    frame();
    testsupport::stopCaptures();
    ASSERT_EQ(plain.pixels.size(), selected.pixels.size());
    // The outline colour (1.0, 0.85, 0.3), as the sRGB back buffer holds it (255, 237, 149),
    // where the unselected frame has another colour.
    const auto outlineColour = [](uint32_t pixel) {
        return channel(pixel, 0) > 240 && std::abs(channel(pixel, 1) - 237) < 12 && std::abs(channel(pixel, 2) - 149) < 20;
    };
    size_t outlined = 0;
    for (size_t i = 0; i < plain.pixels.size(); ++i)
        if (outlineColour(selected.pixels[i]) && !outlineColour(plain.pixels[i]))
            ++outlined;
    EXPECT_GE(outlined, 20u) << "the selected house's edge";
    // An outline, not a fill: most of the picture is the same world.
    EXPECT_LT(outlined, selected.pixels.size() / 20);
}

void InGameFrame::checkAPlayerTakesACitizenIntoTheFirstPersonAndEscapeLeavesIt() {
    testsupport::stopCaptures();
    windowtest::cameraFlightsTakeNoTime();
    if (HasFatalFailure())
        return;
    QNL::Game& game = QNL::Game::instance();
    QNL::Human* citizen = livingCitizen();
    ASSERT_NE(citizen, nullptr);
    game.selectObject(citizen->getUID());
    CEGUI::Window* window = QNL::WindowManager::getInstance()->getWindow("CitizenWindow");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isEffectiveVisible());
    EXPECT_EQ(std::string(window->getText().c_str()), citizen->getName());
    // The whole button within the frame's client area, and the close button marked.
    const CEGUI::Rectf client = window->getUnclippedInnerRect().get();
    const CEGUI::Rectf button = window->getChild("control")->getUnclippedOuterRect().get();
    EXPECT_LE(button.bottom(), client.bottom()) << "the button's foot is cut off";
    EXPECT_GE(button.top(), client.top());
    EXPECT_EQ(std::string(window->getChild("__auto_closebutton__")->getText().c_str()), "x");
    guitest::clickOn(window->getChild("control"));
    ASSERT_EQ(game.getGameMode(), int32_t(QNL::GAME_MODE_CITIZEN));
    EXPECT_EQ(game.getWorkerControlled(), citizen);
    EXPECT_FALSE(window->isVisible());
    ASSERT_TRUE(framesUntilCameraMode(QNL::CAMERA_CITIZEN_MODE, 3)) << "the camera reaches the citizen";
    // The first-person bar in place of the city HUD, with the configured ability buttons only.
    QNL::WindowGame* bar = QNL::WindowManager::getInstance()->getFirstPersonWindow();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->getRoot()->isEffectiveVisible());
    EXPECT_FALSE(QNL::WindowManager::getInstance()->getFixedWindow("WindowCity")->isEffectiveVisible());
    EXPECT_TRUE(bar->getRoot()->getChild("btnAbilityRain")->isVisible());
    EXPECT_FALSE(bar->getRoot()->getChild("Action5")->isVisible());
    // The camera rides at the citizen's head.
    frame();
    const D3DXVECTOR3 eye = QNL::renderView->getCamera()->getPosition();
    const D3DXVECTOR2 feet = citizen->getPos();
    EXPECT_LT(std::hypot(eye.x - feet.x, eye.z - feet.y), 1.0f);

    QNL::btnMenuDown();
    EXPECT_EQ(game.getGameMode(), int32_t(QNL::GAME_MODE_CITY));
    EXPECT_EQ(game.getWorkerControlled(), nullptr);
    EXPECT_TRUE(framesUntilCameraMode(QNL::CAMERA_CITY_MODE, 3)) << "the city camera back";
    EXPECT_TRUE(QNL::WindowManager::getInstance()->getFixedWindow("WindowCity")->isEffectiveVisible());
}

void InGameFrame::checkFramesThatSwitchCamerasResizeAndEnterTheFirstPerson() {
    QNL::Game& game = QNL::Game::instance();
    const uint32_t counterBefore = QNL::frameCounter;
    const int sizes[][2] = {{160, 120}, {200, 300}, {256, 144}};
    enum Step { EnterFirstPerson, EscapeFirstPerson, Follow, City };
    const Step steps[] = {EnterFirstPerson, Follow, EnterFirstPerson, EscapeFirstPerson, City, Follow};
    constexpr int rounds = 6, framesPerRound = 2;
    int frames = 0;
    for (int round = 0; round < rounds; ++round) {
        const int* size = sizes[round % 3];
        resizeView(size[0], size[1]);
        QNL::Human* citizen = livingCitizen(size_t(round));
        ASSERT_NE(citizen, nullptr);
        switch (steps[round % 6]) {
        case EnterFirstPerson:
            // What the citizen window's button does.
            game.setWorkerControlled(citizen);
            game.setGameMode(QNL::GAME_MODE_CITIZEN);
            EXPECT_EQ(game.getGameMode(), int32_t(QNL::GAME_MODE_CITIZEN)) << "round " << round;
            break;
        case EscapeFirstPerson:
            if (game.getGameMode() == int32_t(QNL::GAME_MODE_CITIZEN))
                QNL::btnMenuDown();
            EXPECT_EQ(game.getGameMode(), int32_t(QNL::GAME_MODE_CITY)) << "round " << round;
            break;
        case Follow:
            game.setWorkerFollow(citizen);
            break;
        case City:
            game.setGameMode(QNL::GAME_MODE_CITY);
            break;
        }
        for (int i = 0; i < framesPerRound; ++i, ++frames)
            frame();
        EXPECT_EQ(QNL::renderView->bufferWidth(), size[0]);
        EXPECT_EQ(QNL::renderView->bufferHeight(), size[1]);
    }
    game.setGameMode(QNL::GAME_MODE_CITY);
    frame();
    ++frames;
    EXPECT_EQ(QNL::frameCounter - counterBefore, uint32_t(frames));
    EXPECT_LT(windowtest::logIndex("Multithreading - access to render not from main thread! ERROR!"), 0);
    EXPECT_LT(windowtest::logIndex("STOP"), 0);
}

} // namespace
