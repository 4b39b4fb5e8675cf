// The building-type icons over the shipped GUI: which buildings get an icon, where it stands,
// when the list is rebuilt and how the icon windows are pooled.
#include <engine/gui/GUIManager.h>
#include <engine/render/Graphics.h>
#include <engine/gui/InputManager.h>
#include <engine/core/Log.h>
#include <engine/render/RenderView.h>
#include <game/app/Brackenmoor.h>
#include <game/buildings/Building.h>
#include <game/config/BuildingConfig.h>
#include <game/config/BuildingTypeIcons.h>
#include <game/input/CameraManager.h>
#include <game/world/Game.h>
#include <game/map/GameMap.h>
#include <game/ui/HotkeyTable.h>
#include <game/ui/WindowManager.h>
#include <plat/trove.h>

#include "tests/support/BuildingTestSupport.h"
#include "tests/support/GuiTestSupport.h"

#include <CEGUI/CEGUI.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// A building whose icons stand at a chosen height above it.
class IconHeightBuilding : public QNL::Building {
public:
    IconHeightBuilding(const QNL::BuildingConfig* config, float height) : Building(config), height(height) {}
    float getIconHeight() const override { return height; }
    float height;
};


using QNL::Building;
using QNL::BuildingTypeIcons;

// The built GUI pack.
std::filesystem::path guiPack() {
    return std::filesystem::path(BRK_PACKS_DIR) / "gui.pak";
}

constexpr int iconKey = 15;

class BuildingTypeIconsTest : public ::testing::Test {
protected:
    void SetUp() override {
        QNL::openLogFile();
        ASSERT_TRUE(std::filesystem::exists(guiPack())) << guiPack() << " is missing: build the packs first";
        // The GUI on the engine's device, which stays for the whole program.
        guitest::startGui();

        QNL::renderView = QNL::makeRef<QNL::RenderView>(nullptr, 1280, 720);
        // Identity matrices: a building's icon point is its projected point.
        camera()->setView(identity());
        camera()->setProjection(identity());
        lookAt(0.0f, 0.0f, 0.0f);
        kind.icon = "GameSkin1/iconB_Fire";
    }

    void TearDown() override {
        icons.reset();
        const auto& list = map()->getBuildings();
        for (const auto& building : std::vector<std::shared_ptr<Building>>(list.begin(), list.end()))
            map()->removeBuilding(building.get());
        QNL::renderView = nullptr;
    }

    static QNL::GameMap* map() { return QNL::GameMap::getInstance(); }
    static QNL::Camera* camera() { return QNL::renderView->getCamera(); }
    static CEGUI::Window* layer() { return GUI::Manager::getInstance()->getLayer("build_type_icons"); }
    static D3DXMATRIX identity() { return D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); }

    static void lookAt(float x, float height, float z) {
        QNL::CameraManager* cameras = QNL::CameraManager::getInstance();
        cameras->reset();
        cameras->getCamera()->setPos(D3DXVECTOR3(x, height, z));
    }

    // A building of the map whose icon point, with the identity camera, is (x, y, z).
    std::shared_ptr<Building> addBuilding(float x, float y, float z,
                                          const QNL::BuildingConfig* config = nullptr) {
        auto building = std::make_shared<IconHeightBuilding>(config, 0.25f);
        testsupport::placeBuildingAt(*building, x, y - 0.25f, z);
        map()->addBuilding(building);
        return building;
    }

    // Shows the icons and runs the refreshing update.
    void showNow() {
        icons->setShown(true);
        icons->update(0);
    }

    size_t visibleIcons() const {
        size_t count = 0;
        for (size_t i = 0; i < layer()->getChildCount(); ++i)
            if (layer()->getChildAtIdx(i)->isVisible())
                ++count;
        return count;
    }

    QNL::BuildingConfig kind;
    // Named as the shipped configurations name their icons, and an icon no set has.
    QNL::BuildingConfig bareKind, unknownKind;
    std::unique_ptr<BuildingTypeIcons> icons = std::make_unique<BuildingTypeIcons>();
};

TEST_F(BuildingTypeIconsTest, HoldingTheKeyInCityModeShowsIconsNextUpdateAndReleasingHidesThemAll) {
    QNL::WindowManager* windows = QNL::WindowManager::getInstance();
    addBuilding(0.0f, 0.0f, 0.5f, &kind);
    addBuilding(-0.5f, 0.5f, 0.5f);
    addBuilding(3.0f, 0.0f, 0.5f); // off screen
    QNL::Game::instance().gameMode = 0;
    uint8_t* keys = QNL::InputManager::getInstance()->keys;

    windows->updateBuildingTypeIcons(16);
    EXPECT_EQ(layer()->getChildCount(), 0u);

    keys[iconKey] = 0x80;
    windows->updateBuildingTypeIcons(16);
    EXPECT_TRUE(windows->getBuildingTypeIcons()->isShown());
    EXPECT_EQ(layer()->getChildCount(), 2u);
    EXPECT_EQ(visibleIcons(), 2u);

    keys[iconKey] = 0;
    windows->updateBuildingTypeIcons(16);
    EXPECT_EQ(visibleIcons(), 0u);
    EXPECT_EQ(windows->getBuildingTypeIcons()->entryCount(), 0u);
    EXPECT_EQ(windows->getBuildingTypeIcons()->getFreeWindows().size(), 2u);
    EXPECT_TRUE(windows->getBuildingTypeIcons()->getUsedWindows().empty());

    windows->reset();
    EXPECT_EQ(layer()->getChildCount(), 0u);
    EXPECT_TRUE(windows->getBuildingTypeIcons()->getFreeWindows().empty());
    QNL::WindowManager::destroyInstance();
}

TEST_F(BuildingTypeIconsTest, CitizenAndScriptModesKeepTheIconsHiddenWhileTheKeyIsHeld) {
    addBuilding(0.0f, 0.0f, 0.5f, &kind);
    QNL::InputManager::getInstance()->keys[iconKey] = 0x80;
    // Shown in city mode, they go at the first update after the switch.
    QNL::Game::instance().gameMode = 0;
    QNL::WindowManager::getInstance()->updateBuildingTypeIcons(16);
    ASSERT_EQ(visibleIcons(), 1u);
    for (uint32_t mode : {1u, 2u}) {
        QNL::Game::instance().gameMode = mode;
        QNL::WindowManager::getInstance()->updateBuildingTypeIcons(16);
        EXPECT_EQ(visibleIcons(), 0u) << "mode " << mode;
        QNL::WindowManager::getInstance()->updateBuildingTypeIcons(3000);
        EXPECT_FALSE(QNL::WindowManager::getInstance()->getBuildingTypeIcons()->isShown()) << "mode " << mode;
        EXPECT_EQ(visibleIcons(), 0u) << "mode " << mode;
        EXPECT_EQ(QNL::WindowManager::getInstance()->getBuildingTypeIcons()->entryCount(), 0u) << "mode " << mode;
    }
    QNL::InputManager::getInstance()->keys[iconKey] = 0;
    QNL::Game::instance().gameMode = 0;
    QNL::WindowManager::destroyInstance();
}

TEST_F(BuildingTypeIconsTest, TheIconKeyNeedsItsModifiers) {
    QNL::Hotkey key = QNL::HotkeyTable::getInstance()->current[2];
    uint8_t* keys = QNL::InputManager::getInstance()->keys;
    key.setKey(iconKey, true, false, true);
    struct Case {
        std::vector<int> held;
        bool pressed;
    } cases[] = {
        {{iconKey}, false}, {{iconKey, 42}, false},        {{iconKey, 54, 157}, true},
        {{42, 29}, false},  {{iconKey, 42, 29, 56}, true},
    };
    for (const Case& c : cases) {
        std::fill(keys, keys + 256, 0);
        for (int k : c.held)
            keys[k] = 0x80;
        EXPECT_EQ(key.isPressed(), c.pressed) << "with " << c.held.size() << " keys held";
    }
    std::fill(keys, keys + 256, 0);
}

TEST_F(BuildingTypeIconsTest, OnlyPointsInFrontAndWithinAQuarterScreenBeyondTheEdgesGetAnIcon) {
    struct Case {
        float x, y, z;
        bool icon;
    } cases[] = {
        {0.0f, 0.0f, 0.5f, true},    {1.25f, 0.0f, 0.5f, true},    {-1.25f, -1.25f, 0.0f, true},
        {0.0f, 1.25f, 1.0f, true},   {1.2501f, 0.0f, 0.5f, false}, {-1.26f, 0.0f, 0.5f, false},
        {0.0f, -1.26f, 0.5f, false}, {0.0f, 1.26f, 0.5f, false},   {0.0f, 0.0f, -0.01f, false},
        {0.0f, 0.0f, 1.01f, false},
    };
    for (const Case& c : cases) {
        addBuilding(c.x, c.y, c.z, &kind);
    }
    showNow();
    ASSERT_EQ(icons->entryCount(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(icons->entryIcon(i) != nullptr, cases[i].icon)
            << "q = (" << cases[i].x << ", " << cases[i].y << ", " << cases[i].z << ")";
}

TEST_F(BuildingTypeIconsTest, IconIsTheButtonImageWithTheKindsTintedImageOrTheTerraImageWithoutKind) {
    addBuilding(0.0f, 0.0f, 0.5f, &kind);
    addBuilding(0.5f, 0.0f, 0.5f);
    bareKind.icon = "icon_house";
    unknownKind.icon = "no_such_icon";
    addBuilding(-0.5f, 0.0f, 0.5f, &bareKind);
    addBuilding(0.0f, 0.5f, 0.5f, &unknownKind);
    showNow();
    const char* const shown[] = {"GameSkin1/iconB_Fire", "GameSkin1/iconterra_gen", "GameSkin1/icon_house",
                                 "GameSkin1/iconterra_gen"};
    for (size_t i = 0; i < std::size(shown); ++i) {
        ASSERT_NE(icons->entryIcon(i), nullptr) << i;
        EXPECT_EQ(icons->entryIcon(i)->getChild("iconT")->getProperty("Image"), shown[i]) << i;
    }

    CEGUI::Window* icon = icons->entryIcon(0);
    EXPECT_EQ(icon->getParent(), layer());
    EXPECT_EQ(icon->getType(), "Generic/Image");
    EXPECT_EQ(icon->getProperty("Image"), "GameSkin1/ToggleButtonImage");
    EXPECT_EQ(icon->getWidth(), CEGUI::UDim(0.0f, 40.0f));
    EXPECT_EQ(icon->getHeight(), CEGUI::UDim(0.0f, 40.0f));
    EXPECT_FALSE(icon->isClippedByParent());
    EXPECT_TRUE(icon->isMouseInputPropagationEnabled());
    CEGUI::Window* image = icon->getChild("iconT");
    EXPECT_EQ(image->getType(), "Generic/Image");
    EXPECT_EQ(image->getWidth(), CEGUI::UDim(0.0f, 22.0f));
    EXPECT_EQ(image->getHeight(), CEGUI::UDim(0.0f, 22.0f));
    EXPECT_EQ(image->getVerticalAlignment(), CEGUI::VA_CENTRE);
    EXPECT_EQ(image->getHorizontalAlignment(), CEGUI::HA_CENTRE);
    EXPECT_EQ(image->getProperty("ImageColours"), "tl:FFF8AE41 tr:FFF8AE41 bl:FFF8AE41 br:FFF8AE41");
    EXPECT_FALSE(image->isClippedByParent());
    EXPECT_TRUE(image->isMouseInputPropagationEnabled());
}

TEST_F(BuildingTypeIconsTest, IconStandsCentredBelowTheProjectedPoint) {
    struct Case {
        float x, y;
    } cases[] = {{0.0f, 0.0f}, {0.5f, -0.4f}, {-1.25f, 1.25f}, {1.0f, -1.0f}};
    for (const Case& c : cases)
        addBuilding(c.x, c.y, 0.5f, &kind);
    showNow();
    for (size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_NE(icons->entryIcon(i), nullptr);
        const CEGUI::UVector2 position = icons->entryIcon(i)->getPosition();
        EXPECT_FLOAT_EQ(position.d_x.d_scale, (cases[i].x + 1.0f) * 0.5f) << i;
        EXPECT_EQ(position.d_x.d_offset, -20.0f) << i;
        EXPECT_FLOAT_EQ(position.d_y.d_scale, 0.5f - cases[i].y * 0.5f) << i;
        EXPECT_EQ(position.d_y.d_offset, 0.0f) << i;
    }
}

TEST_F(BuildingTypeIconsTest, PointsAreProjectedByViewThenProjectionAndDividedByW) {
    // View moves the world 2 ahead; the projection halves x and y, scales z by 0.1 and
    // takes the view depth as w.
    camera()->setView(D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 2, 1));
    camera()->setProjection(D3DXMATRIX(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.1f, 1, 0, 0, 0, 0));
    auto building = std::make_shared<IconHeightBuilding>(&kind, 0.5f);
    testsupport::placeBuildingAt(*building, 1.0f, 0.5f, 2.0f);
    map()->addBuilding(building);
    showNow();
    // (1, 1, 4) in view space, (0.5, 0.5, 0.4) / 4.
    ASSERT_NE(icons->entryIcon(0), nullptr);
    const CEGUI::UVector2 position = icons->entryIcon(0)->getPosition();
    EXPECT_FLOAT_EQ(position.d_x.d_scale, (0.125f + 1.0f) * 0.5f);
    EXPECT_FLOAT_EQ(position.d_y.d_scale, 0.5f - 0.125f * 0.5f);
}

TEST_F(BuildingTypeIconsTest, ListIsRebuiltEvery3000MsAndEveryUpdateOf3000MsOrMore) {
    addBuilding(0.0f, 0.0f, 0.5f, &kind);
    showNow();
    EXPECT_EQ(icons->getCountdown(), 3000u);
    EXPECT_EQ(icons->entryCount(), 1u);

    struct Step {
        unsigned elapsed;
        size_t entries;
        uint32_t countdown;
    } steps[] = {
        {2999, 1, 1},    // not yet
        {1, 3, 3000},    // the countdown ran out: both new buildings are found
        {3000, 4, 3000}, // 3000 or more refreshes every time
        {5000, 5, 3000}, {0, 5, 3000},
    };
    // One more building of the map before each step.
    for (const Step& step : steps) {
        addBuilding(0.1f, 0.0f, 0.5f, &kind);
        icons->update(step.elapsed);
        EXPECT_EQ(icons->entryCount(), step.entries) << "after " << step.elapsed << " ms";
        EXPECT_EQ(icons->getCountdown(), step.countdown) << "after " << step.elapsed << " ms";
    }
}

TEST_F(BuildingTypeIconsTest, SettingTheSameFlagKeepsTheCountdownAndAChangeRefreshesAtOnce) {
    addBuilding(0.0f, 0.0f, 0.5f, &kind);
    showNow();
    icons->update(1000);
    icons->setShown(true);
    EXPECT_EQ(icons->getCountdown(), 2000u);
    icons->setShown(false);
    EXPECT_EQ(icons->getCountdown(), 0u);
    icons->update(0);
    EXPECT_EQ(icons->entryCount(), 0u);
    EXPECT_EQ(visibleIcons(), 0u);
}

TEST_F(BuildingTypeIconsTest, CameraMoreThan5AwayFromItsFirstLookToPointRefreshesEveryUpdate) {
    addBuilding(0.0f, 0.0f, 0.5f, &kind);
    showNow();
    lookAt(3.0f, 0.0f, 4.0f); // exactly 5 away
    addBuilding(0.1f, 0.0f, 0.5f, &kind);
    icons->update(1);
    EXPECT_EQ(icons->entryCount(), 1u);

    lookAt(3.0f, 0.01f, 4.0f);
    icons->update(1);
    EXPECT_EQ(icons->entryCount(), 2u);
    addBuilding(0.2f, 0.0f, 0.5f, &kind);
    icons->update(1);
    EXPECT_EQ(icons->entryCount(), 3u);
    EXPECT_EQ(icons->getCountdown(), 3000u);
}

TEST_F(BuildingTypeIconsTest, SurplusWindowsWaitHiddenAndAreReusedBeforeNewOnesAreMade) {
    std::vector<std::shared_ptr<Building>> buildings;
    for (float x : {0.0f, 0.1f, 0.2f})
        buildings.push_back(addBuilding(x, 0.0f, 0.5f, &kind));
    showNow();
    ASSERT_EQ(layer()->getChildCount(), 3u);

    map()->removeBuilding(buildings[1].get());
    map()->removeBuilding(buildings[2].get());
    icons->update(3000);
    EXPECT_EQ(layer()->getChildCount(), 3u);
    EXPECT_EQ(visibleIcons(), 1u);
    const std::vector<CEGUI::Window*> waiting = icons->getFreeWindows();
    ASSERT_EQ(waiting.size(), 2u);
    for (CEGUI::Window* window : waiting)
        EXPECT_FALSE(window->isVisible());

    map()->addBuilding(buildings[1]);
    icons->update(3000);
    EXPECT_EQ(layer()->getChildCount(), 3u);
    // The refresh puts the first building's window back last, so it gets it again; the
    // second building takes the last of the windows that waited.
    EXPECT_EQ(icons->entryIcon(1), waiting[1]);
    EXPECT_EQ(icons->getFreeWindows(), std::vector<CEGUI::Window*>{waiting[0]});
    EXPECT_EQ(icons->getUsedWindows().size(), 2u);
    EXPECT_EQ(visibleIcons(), 2u);

    for (float x : {0.3f, 0.4f})
        addBuilding(x, 0.0f, 0.5f, &kind);
    icons->update(3000);
    EXPECT_EQ(layer()->getChildCount(), 4u);
    EXPECT_TRUE(icons->getFreeWindows().empty());
    EXPECT_EQ(visibleIcons(), 4u);
}

TEST_F(BuildingTypeIconsTest, RemovedBuildingIsHiddenAtOnceAndDropsOutAtTheNextRefresh) {
    addBuilding(0.0f, 0.0f, 0.5f, &kind);
    std::shared_ptr<Building> doomed = addBuilding(0.5f, 0.0f, 0.5f, &kind);
    showNow();
    CEGUI::Window* window = icons->entryIcon(1);
    ASSERT_NE(window, nullptr);

    map()->removeBuilding(doomed.get());
    doomed.reset();
    icons->update(16);
    EXPECT_EQ(icons->entryCount(), 2u);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(icons->getUsedWindows().size(), 2u);

    icons->update(3000);
    EXPECT_EQ(icons->entryCount(), 1u);
    EXPECT_EQ(visibleIcons(), 1u);
}

TEST_F(BuildingTypeIconsTest, IconLeavingTheScreenStaysHiddenUntilTheNextRefresh) {
    std::shared_ptr<Building> building = addBuilding(0.0f, 0.0f, 0.5f, &kind);
    showNow();
    CEGUI::Window* window = icons->entryIcon(0);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());

    building->setPos(D3DXVECTOR2(2.0f, 0.5f));
    icons->update(16);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(icons->entryIcon(0), window);

    building->setPos(D3DXVECTOR2(0.5f, 0.5f));
    icons->update(16);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FLOAT_EQ(window->getPosition().d_x.d_scale, 0.75f);

    icons->update(3000);
    ASSERT_NE(icons->entryIcon(0), nullptr);
    EXPECT_TRUE(icons->entryIcon(0)->isVisible());
}

TEST_F(BuildingTypeIconsTest, ClearReleasesEveryIconAndDestroyingEmptiesThePool) {
    for (float x : {0.0f, 0.1f})
        addBuilding(x, 0.0f, 0.5f, &kind);
    showNow();
    icons->clear(false);
    EXPECT_EQ(icons->entryCount(), 0u);
    EXPECT_EQ(icons->getFreeWindows().size(), 2u);
    EXPECT_EQ(layer()->getChildCount(), 2u);
    EXPECT_EQ(visibleIcons(), 0u);

    icons->clear(true);
    EXPECT_TRUE(icons->getFreeWindows().empty());
    EXPECT_EQ(layer()->getChildCount(), 0u);
}

TEST_F(BuildingTypeIconsTest, ReleasingAWindowThatWasNotHandedOutOnlyHidesIt) {
    CEGUI::Window* stranger = layer()->createChild("Generic/Image", "stranger");
    icons->releaseIcon(stranger);
    EXPECT_FALSE(stranger->isVisible());
    EXPECT_TRUE(icons->getFreeWindows().empty());

    CEGUI::Window* icon = icons->acquireIcon();
    icons->releaseIcon(icon);
    EXPECT_EQ(icons->getFreeWindows(), std::vector<CEGUI::Window*>{icon});
    EXPECT_EQ(icons->acquireIcon(), icon);
    EXPECT_TRUE(icon->isVisible());
}

} // namespace
