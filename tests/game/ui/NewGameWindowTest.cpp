// The new-game window opened from the main menu: its defaults, the map-code rules, the
// preview and the start; the tutorial's start; the start refused outside the menu and game.
#include "tests/game/ui/MenuTestSupport.h"
#include "tests/support/LogMessages.h"
#include "tests/support/TestFiles.h"

#include <game/config/StartGameInfo.h>
#include <game/save/UserMap.h>
#include <game/terrain/HeightMap.h>
#include <game/ui/WindowNewGame.h>

#include <CEGUI/String.h>
#include <CEGUI/widgets/Combobox.h>
#include <CEGUI/widgets/ToggleButton.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

using namespace guitest;
using menutest::MenuTest;
using QNL::WindowManager;
using QNL::WindowNewGame;

namespace {

class NewGameWindowTest : public MenuTest {
protected:
    WindowNewGame* openNewGame() {
        clickOn(menuButton("New"));
        WindowNewGame* window = menuWindow()->getNewGameWindow();
        EXPECT_NE(window, nullptr);
        return window;
    }
    CEGUI::Window* child(WindowNewGame* window, const char* name) {
        return window->getRoot()->getChildRecursive(name);
    }
    std::string selectedText(WindowNewGame* window, const char* box) {
        auto* combo = static_cast<CEGUI::Combobox*>(child(window, box));
        return combo->getSelectedItem() ? combo->getSelectedItem()->getText().c_str() : "";
    }
    // The prepared map "maps/moor": 64 x 64 signed values, 400 on land and -100 in the columns
    // below 8, and the given "mapinfo.lua" (none for null).
    void writeMoor(const char* mapInfo) {
        std::vector<int32_t> values(64 * 64, 400);
        for (size_t i = 0; i < values.size(); ++i)
            if (i % 64 < 8)
                values[i] = -100;
        std::string bytes(values.size() * 4, '\0');
        std::memcpy(&bytes[0], values.data(), bytes.size());
        testsupport::writeFile("maps/moor/map.data", bytes);
        std::filesystem::remove("maps/moor/mapinfo.lua");
        if (mapInfo)
            testsupport::writeFile("maps/moor/mapinfo.lua", mapInfo);
    }
    // Opens the window and accepts the first prepared map in the map box.
    WindowNewGame* openWithMoor() {
        WindowNewGame* window = openNewGame();
        auto* maps = static_cast<CEGUI::Combobox*>(child(window, "map_cmb"));
        maps->setItemSelectState(size_t(1), true);
        CEGUI::WindowEventArgs args(maps);
        maps->fireEvent(CEGUI::Combobox::EventListSelectionAccepted, args, CEGUI::Combobox::EventNamespace);
        EXPECT_EQ(window->getMapName(), L"moor");
        return window;
    }
};

// Land 6 and water 1 high, the start area at (40, 30) with radius 12.
const char* const moorInfo =
    "return { format = 'int', scale = 0.01, offset = 2, landingPlace = { x = 40, y = 30, radius = 12 } }";

TEST_F(NewGameWindowTest, newOpensWithTheDefaultsACodeAndAPreview) {
    const int previews = WindowManager::getInstance()->mapPreviewCount;
    clickOn(menuButton("New"), CEGUI::RightButton);
    EXPECT_EQ(menuWindow()->getNewGameWindow(), nullptr);

    WindowNewGame* window = openNewGame();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->getRoot()->isVisible());
    // The four option boxes start at their defaults, shown translated.
    EXPECT_EQ(window->getLandSize(), 512u);
    EXPECT_EQ(window->getMountainsType(), 0);
    EXPECT_EQ(window->getDifficulty(), 1);
    EXPECT_EQ(window->getClimate(), 0);
    EXPECT_EQ(selectedText(window, "size_cmb"), translated(L"@small@"));
    EXPECT_EQ(selectedText(window, "climate_cmb"), translated(L"@soft@"));
    EXPECT_TRUE(window->hasInitialBuildings());
    EXPECT_TRUE(window->isDisastersModeActive());
    // The random map, with its controls enabled.
    EXPECT_EQ(window->getSelectedMap(), -1);
    EXPECT_EQ(selectedText(window, "map_cmb"), translated(L"@RandomMap@"));
    EXPECT_TRUE(child(window, "code_edit")->isEffectiveDisabled() == false);
    // A code of one to ten digits that the rules leave alone.
    const std::string code = child(window, "code_edit")->getText().c_str();
    EXPECT_GE(code.size(), 1u);
    EXPECT_LE(code.size(), 10u);
    EXPECT_EQ(WindowNewGame::validCodeText(code), code);
    EXPECT_EQ(std::to_string(window->getCode()), code);
    // The settlement's title keeps its letters.
    EXPECT_EQ(window->getTitle(), L"D\u00f6rfli");
    EXPECT_FALSE(window->hasStartPoint());
    EXPECT_FALSE(child(window, "frame3")->isVisible());

    // The preview of the generated terrain, its start marked, waits for the frame's upload.
    WindowManager* manager = WindowManager::getInstance();
    EXPECT_EQ(manager->mapPreviewCount, previews + 2);
    EXPECT_EQ(window->getHeightMap().getSize(), 512);
    EXPECT_EQ(window->getHeightMap().getGenerationCode(), window->getCode());
    EXPECT_TRUE(manager->isPreviewUploadPending());
    const int px = manager->mapPreviewX * 210 / 512, py = manager->mapPreviewY * 210 / 512;
    EXPECT_EQ(manager->imagePixel(px, py), 0xFFFF00FFu);
    manager->realUpdateTexture();
    EXPECT_FALSE(manager->isPreviewUploadPending());
    ASSERT_TRUE(manager->getMapTexture());
    unsigned width = 0;
    const std::vector<uint32_t> pixels = readPixels(QNL::Graphics::getInstance()->getRenderDevice(0).get(),
                                                    manager->getMapTexture()->getResource(), &width);
    ASSERT_EQ(width, 420u);
    EXPECT_EQ(pixels[size_t(py) * width + 210 + size_t(px)], 0xFFFF00FFu);
    EXPECT_EQ(CEGUI::String(child(window, "ImageMapPreview")->getProperty("Image")),
              "GameImagesGroup/ImagePreviewMap");

    // Cancel hides it; the next opening renews the code and the preview but keeps the options.
    static_cast<CEGUI::Combobox*>(child(window, "climate_cmb"))->setItemSelectState(size_t(1), true);
    clickOn(child(window, "cancel"));
    EXPECT_FALSE(window->getRoot()->isVisible());
    openNewGame();
    EXPECT_EQ(window->getClimate(), 1);
    EXPECT_EQ(manager->mapPreviewCount, previews + 3);
}

TEST_F(NewGameWindowTest, theMapCodeStaysOneToTenDigits) {
    struct Case {
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {"12a", "0"},
        {"", "0"},
        {"-1", "0"},
        {"4294967296", "4294967295"},
        {"99999999999", "4294967295"},
        {"4294967295", "4294967295"},
        {"0000000042", "0000000042"},
        {"7", "7"},
        {"\xd9\xa1\xd9\xa2", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowNewGame::validCodeText(c.typed), c.kept) << c.typed;

    // Typed into the box, the rules apply at once.
    WindowNewGame* window = openNewGame();
    ASSERT_NE(window, nullptr);
    CEGUI::Window* code = child(window, "code_edit");
    code->setText("12a");
    EXPECT_EQ(code->getText(), "0");
    code->setText("4294967296");
    EXPECT_EQ(code->getText(), "4294967295");
    EXPECT_EQ(window->getCode(), 4294967295u);
    code->setText("0000000042");
    EXPECT_EQ(code->getText(), "0000000042");
    EXPECT_EQ(window->getCode(), 42u);
    // The changed code rebuilds the preview in the next update, dropping the start point.
    window->startPoint = D3DXVECTOR2(10.0f, 10.0f);
    const int previews = WindowManager::getInstance()->mapPreviewCount;
    menuWindow()->onUpdate();
    EXPECT_EQ(WindowManager::getInstance()->mapPreviewCount, previews + 1);
    EXPECT_EQ(window->getHeightMap().getGenerationCode(), 42u);
    EXPECT_FALSE(window->hasStartPoint());
    menuWindow()->onUpdate();
    EXPECT_EQ(WindowManager::getInstance()->mapPreviewCount, previews + 1);
}

TEST_F(NewGameWindowTest, aClickOnThePreviewMapsToCellsWhateverItsAreaIsGivenIn) {
    struct Case {
        float cx, cy, w, h;
        bool picked;
        float x, y;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 210.0f, 210.0f, true, 0.0f, 512.0f},
        {105.0f, 105.0f, 210.0f, 210.0f, true, 256.0f, 256.0f},
        {210.0f, 210.0f, 210.0f, 210.0f, true, 512.0f, 0.0f},
        {10.0f, 10.0f, 0.0f, 210.0f, false, 0.0f, 0.0f},
        {10.0f, 10.0f, 210.0f, 0.0f, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        D3DXVECTOR2 point(-1.0f, -1.0f);
        EXPECT_EQ(WindowNewGame::previewPoint(c.cx, c.cy, c.w, c.h, 512.0f, point), c.picked)
            << c.w << "x" << c.h;
        if (c.picked) {
            EXPECT_FLOAT_EQ(point.x, c.x);
            EXPECT_FLOAT_EQ(point.y, c.y);
        }
    }
    // The shipped preview is sized as a part of its frame: a click on it still finds cells.
    WindowNewGame* window = openNewGame();
    ASSERT_NE(window, nullptr);
    CEGUI::Window* preview = child(window, "ImageMapPreview");
    EXPECT_EQ(preview->getArea().d_max.d_x.d_offset, 0.0f);
    EXPECT_GT(preview->getPixelSize().d_width, 0.0f);
    clickOn(preview);
    if (window->hasStartPoint()) {
        EXPECT_NEAR(window->startPoint.x, 256.0f, 3.0f);
        EXPECT_NEAR(window->startPoint.y, 256.0f, 3.0f);
    }
    EXPECT_FALSE(std::isinf(window->startPoint.x));
}

TEST_F(NewGameWindowTest, okRequestsTheLevelWithTheWindowsSettings) {
    WindowNewGame* window = openNewGame();
    ASSERT_NE(window, nullptr);
    static_cast<CEGUI::Combobox*>(child(window, "size_cmb"))->setItemSelectState(size_t(1), true);
    static_cast<CEGUI::Combobox*>(child(window, "difficulty_cmb"))->setItemSelectState(size_t(0), true);
    static_cast<CEGUI::ToggleButton*>(child(window, "empty_check"))->setSelected(true);
    child(window, "code_edit")->setText("1234");
    window->startPoint = D3DXVECTOR2(100.0f, 200.0f);

    clickOn(child(window, "ok"), CEGUI::RightButton);
    EXPECT_EQ(QNL::getGameState(), 1);
    clickOn(child(window, "ok"));
    EXPECT_EQ(QNL::getGameState(), 5);
    const QNL::GameInfo& info = QNL::Game::instance().getGameInfo();
    const QNL::StartGameInfo& start = info.getStartGameInfo();
    EXPECT_EQ(start.gameType, 0);
    // UTF-8 kept: the two bytes of the o with diaeresis, not four.
    EXPECT_EQ(start.cityName, "D\xc3\xb6rfli");
    EXPECT_EQ(start.landSize, 1024u);
    EXPECT_EQ(start.mountainsType, 0);
    EXPECT_EQ(start.difficult, 0);
    EXPECT_EQ(start.climatType, 0);
    EXPECT_FALSE(start.hasInitialBuildings);
    EXPECT_TRUE(start.disastersModeActive);
    EXPECT_EQ(start.generationCode, 1234u);
    EXPECT_EQ(start.userLanding.x, 100.0f);
    EXPECT_EQ(start.userLanding.y, 200.0f);
    EXPECT_TRUE(start.customMapPath.empty());
    EXPECT_FALSE(start.customMapInfo.landingInfo.isValid);
    EXPECT_EQ(info.transferData, "{}");
    EXPECT_TRUE(window->getRoot()->isVisible());

    // A name pasted with a unit that is no character starts with the replacement in its place.
    QNL::setGameState(1);
    CEGUI::String pasted("Ash");
    pasted += static_cast<CEGUI::utf32>(0xDC00);
    child(window, "title_edit")->setText(pasted);
    clickOn(child(window, "ok"));
    EXPECT_EQ(QNL::Game::instance().getGameInfo().getStartGameInfo().cityName, "Ash\xEF\xBF\xBD");

    // While creating, a start is refused with the warning and changes nothing.
    QNL::setGameState(6);
    clickOn(child(window, "ok"));
    EXPECT_EQ(QNL::getGameState(), 6);
    EXPECT_TRUE(logHas("WARNING! New game can't start, game state: 6"));
}

TEST_F(NewGameWindowTest, aPreparedMapStartsWithTheOptionsOfItsMapInfo) {
    using testing::NanSensitiveFloatEq;
    const float unset = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        const char* mapInfo;
        float pickedX, pickedY;
        int32_t format;
        float scale, offset;
        bool landing;
        float x, y, radius;
        // The heights read with the carried options.
        float water, land;
    } cases[] = {
        {"the map's own start area", moorInfo, unset, unset, QNL::HEIGHTMAP_FORMAT_INT32, 0.01f, 2.0f, true,
         40.0f, 30.0f, 12.0f, 1.0f, 6.0f},
        {"a picked point keeps the map's radius", moorInfo, 50.0f, 20.0f, QNL::HEIGHTMAP_FORMAT_INT32, 0.01f,
         2.0f, true, 50.0f, 20.0f, 12.0f, 1.0f, 6.0f},
        // Detected: the 500 between -100 and 400 scaled to 40, the lowest twentieth under 0.
        {"no mapinfo.lua: everything detected", nullptr, unset, unset, QNL::HEIGHTMAP_FORMAT_UNKNOWN, unset,
         unset, false, unset, unset, unset, -2.0f, 38.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeMoor(c.mapInfo);
        QNL::setGameState(1);
        WindowNewGame* window = openWithMoor();
        ASSERT_NE(window, nullptr);
        window->startPoint = D3DXVECTOR2(c.pickedX, c.pickedY);
        clickOn(child(window, "ok"));
        ASSERT_EQ(QNL::getGameState(), 5);

        const QNL::StartGameInfo& start = QNL::Game::instance().getGameInfo().getStartGameInfo();
        EXPECT_EQ(start.customMapPath, "maps/moor/map.data");
        const QNL::MapInfo& info = start.customMapInfo;
        EXPECT_EQ(info.format, c.format);
        EXPECT_THAT(info.scale, NanSensitiveFloatEq(c.scale));
        EXPECT_THAT(info.offset, NanSensitiveFloatEq(c.offset));
        EXPECT_EQ(info.landingInfo.isValid, c.landing);
        EXPECT_THAT(info.landingInfo.position.x, NanSensitiveFloatEq(c.x));
        EXPECT_THAT(info.landingInfo.position.y, NanSensitiveFloatEq(c.y));
        EXPECT_THAT(info.landingInfo.radius, NanSensitiveFloatEq(c.radius));
        const QNL::UserMap map(info, start.customMapPath);
        ASSERT_TRUE(map.isValid()) << map.getError();
        EXPECT_NEAR(map.getHeights()[0], c.water, 1e-4f);
        EXPECT_NEAR(map.getHeights()[8], c.land, 1e-4f);
        clickOn(child(window, "cancel"));
    }
    EXPECT_TRUE(logHas("Warning. Can't load map info: Options file not exist"));
}

TEST_F(NewGameWindowTest, thePreviewOfAPreparedMapShowsItsHeightsAndItsOwnStartArea) {
    writeMoor(moorInfo);
    WindowNewGame* window = openWithMoor();
    ASSERT_NE(window, nullptr);
    menuWindow()->onUpdate();
    WindowManager* manager = WindowManager::getInstance();
    const QNL::HeightMap& heights = window->getHeightMap();
    ASSERT_EQ(heights.getSize(), 64);
    EXPECT_EQ(manager->mapPreviewX, 40);
    EXPECT_EQ(manager->mapPreviewY, 30);
    // Away from the levelled start area the heights are the map's own.
    EXPECT_FLOAT_EQ(heights.getSample(2, 60), 1.0f);
    EXPECT_FLOAT_EQ(heights.getSample(60, 60), 6.0f);
    const int px = 40 * 210 / 64, py = 30 * 210 / 64;
    EXPECT_EQ(manager->imagePixel(px, py), 0xFFFF00FFu);

    // Its land is high enough to pick a start on; the preview then marks the picked point.
    clickOn(child(window, "ImageMapPreview"));
    ASSERT_TRUE(window->hasStartPoint());
    EXPECT_NEAR(window->startPoint.x, 32.0f, 2.0f);
    EXPECT_NEAR(window->startPoint.y, 32.0f, 2.0f);
    EXPECT_EQ(manager->mapPreviewX, static_cast<int>(window->startPoint.x));
    EXPECT_EQ(manager->mapPreviewY, static_cast<int>(window->startPoint.y));
}

// A prepared map with no start area of its own, and none picked: the start area is searched
// on the map's own heights (a sea west of column 24 here), not on those of the random map the
// window showed before, whose size leads the search off this map.
TEST_F(NewGameWindowTest, aPreparedMapWithoutAStartAreaIsSearchedOnItsOwnHeights) {
    writeMoor("return { format = 'int', scale = 0.01, offset = 2 }");
    std::vector<int32_t> values(64 * 64, 400);
    for (size_t i = 0; i < values.size(); ++i)
        if (i % 64 < 24)
            values[i] = -300;
    std::string bytes(values.size() * 4, '\0');
    std::memcpy(&bytes[0], values.data(), bytes.size());
    testsupport::writeFile("maps/moor/map.data", bytes);
    QNL::HeightMap moor(64, 0, 1);
    std::vector<float>& heights = moor.getHeights();
    for (size_t i = 0; i < heights.size(); ++i)
        heights[i] = values[i] * 0.01f + 2.0f;

    WindowNewGame* window = openWithMoor();
    ASSERT_NE(window, nullptr);
    menuWindow()->onUpdate();
    ASSERT_FALSE(window->hasStartPoint());
    int32_t x = -1, y = -1;
    moor.findLandingPoint(QNL::getLandingAreaSize(window->hasInitialBuildings()), x, y);
    WindowManager* manager = WindowManager::getInstance();
    EXPECT_EQ(manager->mapPreviewX, x);
    EXPECT_EQ(manager->mapPreviewY, y);
    const std::vector<std::string> lines = testsupport::logMessages();
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("is off the map") != std::string::npos;
    }));
}

TEST_F(NewGameWindowTest, inGameTheStartAsksFirstWithoutPausing) {
    QNL::showInGameMenu();
    QNL::setGameState(2);
    QNL::showInGameMenu();
    WindowNewGame* window = openNewGame();
    ASSERT_NE(window, nullptr);
    clickOn(child(window, "ok"));
    EXPECT_EQ(QNL::getGameState(), 2);
    ASSERT_TRUE(question()->isVisible());
    EXPECT_EQ(std::string(question()->getChild("text_label")->getText().c_str()),
              translated(L"@confirm_new@"));
    EXPECT_EQ(QNL::Game::instance().deactivateMask & QNL::DEACTIVATE_CONFIRMATION, 0u);
    clickOn(question()->getChild("btn_left"));
    EXPECT_EQ(QNL::getGameState(), 2);
    QNL::WindowConfirmation::checkResult();
    EXPECT_EQ(QNL::getGameState(), 5);
}

TEST_F(NewGameWindowTest, tutorialStartsAtOnceFromTheMenuWithAnyButton) {
    clickOn(menuButton("Tutorial"), CEGUI::RightButton);
    EXPECT_EQ(QNL::getGameState(), 5);
    EXPECT_FALSE(question()->isVisible());
    const QNL::StartGameInfo& start = QNL::Game::instance().getGameInfo().getStartGameInfo();
    EXPECT_EQ(start.gameType, 1);
    EXPECT_EQ(start.cityName, "TutorialCity");
    EXPECT_EQ(start.difficult, 1);
    EXPECT_EQ(start.climatType, 0);
    EXPECT_TRUE(start.hasInitialBuildings);
    EXPECT_FALSE(start.disastersModeActive);
    EXPECT_EQ(start.generationCode, 2u);
    EXPECT_EQ(start.landSize, 512u);
    EXPECT_EQ(start.mountainsType, 0);
    EXPECT_TRUE(std::isnan(start.userLanding.x));
    EXPECT_EQ(QNL::Game::instance().getGameInfo().transferData, "{}");
}

TEST_F(NewGameWindowTest, tutorialInGameAsksAndStartsOnlyOnYes) {
    QNL::showInGameMenu();
    QNL::setGameState(2);
    QNL::showInGameMenu();
    clickOn(menuButton("Tutorial"));
    ASSERT_TRUE(question()->isVisible());
    clickOn(question()->getChild("btn_right"));
    QNL::WindowConfirmation::checkResult();
    EXPECT_EQ(QNL::getGameState(), 2);

    clickOn(menuButton("Tutorial"));
    clickOn(question()->getChild("btn_left"));
    QNL::WindowConfirmation::checkResult();
    EXPECT_EQ(QNL::getGameState(), 5);
    EXPECT_EQ(QNL::Game::instance().getGameInfo().getStartGameInfo().cityName, "TutorialCity");
}

TEST_F(NewGameWindowTest, aScenarioOutsideTheMenuAndGameIsRefused) {
    for (int state : {3, 4, 6, 7, 8}) {
        QNL::setGameState(state);
        QNL::StartGameInfo info;
        info.cityName = "Elsewhere";
        QNL::startScenario(info, "{\"a\":1}");
        EXPECT_EQ(QNL::getGameState(), state);
        EXPECT_TRUE(logHas("WARNING! Scenario can't start, game state: " + std::to_string(state)));
    }
    EXPECT_TRUE(QNL::Game::instance().getGameInfo().getStartGameInfo().cityName.empty());
    QNL::setGameState(1);
    QNL::StartGameInfo info;
    info.cityName = "Elsewhere";
    QNL::startScenario(info, "{\"a\":1}");
    EXPECT_EQ(QNL::getGameState(), 5);
    EXPECT_EQ(QNL::Game::instance().getGameInfo().transferData, "{\"a\":1}");
}

// A script's scenario whose land size no level can have is refused with a line; the game goes on.
TEST_F(NewGameWindowTest, aScenarioWithALandSizeNoLevelCanHaveIsRefused) {
    QNL::setGameState(1);
    for (uint32_t size : {0u, 511u, 700u, 4096u, 4294967295u}) {
        QNL::StartGameInfo info;
        info.cityName = "Odd";
        info.landSize = size;
        EXPECT_FALSE(QNL::startScenario(info, "{}")) << size;
        EXPECT_EQ(QNL::getGameState(), 1) << size;
        EXPECT_TRUE(logHas("WARNING! Scenario can't start, land size: " + std::to_string(size) +
                           " (Land size should be 512, 1024 or 2048)"));
    }
    EXPECT_TRUE(QNL::Game::instance().getGameInfo().getStartGameInfo().cityName.empty());
    QNL::StartGameInfo info;
    info.landSize = 2048;
    EXPECT_TRUE(QNL::startScenario(info, "{}"));
    EXPECT_EQ(QNL::getGameState(), 5);
    EXPECT_EQ(QNL::Game::instance().getGameInfo().getLandSize(), 2048u);
}

TEST_F(NewGameWindowTest, hidingTheMenuHidesTheNewGameWindow) {
    WindowNewGame* window = openNewGame();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->getRoot()->isVisible());
    QNL::showInGameMenu();
    EXPECT_FALSE(menuWindow()->getRoot()->isVisible());
    EXPECT_FALSE(window->getRoot()->isVisible());
    EXPECT_EQ(QNL::Game::instance().deactivateMask & QNL::DEACTIVATE_MENU, 0u);
}

// A prepared map's folder name (a downloaded map's) becomes its row's text: markup in it that
// names a font the GUI lacks is shown as it is instead of throwing when the list is drawn.
TEST_F(NewGameWindowTest, markupInAPreparedMapsNameIsShownAsItIs) {
    const std::string name = "[font='NoSuchFont']Moor";
    testsupport::writeFile("maps/" + name + "/map.data", std::string(64 * 64 * 4, '\0'));
    WindowNewGame* window = openNewGame();
    auto* maps = static_cast<CEGUI::Combobox*>(child(window, "map_cmb"));
    bool listed = false;
    for (size_t i = 0; i < maps->getItemCount(); ++i) {
        CEGUI::ListboxItem* item = maps->getListboxItemFromIndex(i);
        EXPECT_NO_THROW(item->getPixelSize()) << item->getText();
        listed = listed || item->getText().find(name.c_str()) != CEGUI::String::npos;
    }
    EXPECT_TRUE(listed);
    std::filesystem::remove_all("maps/" + name);
}

} // namespace
