// The frame's interface step over the shipped GUI: the rows of icons over the map's buildings
// are placed at the building's top, in the icon mode of the settings.
#include "plat/testing/copies.h"
#include "tests/support/BuildingTestSupport.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/InGameFrameSupport.h"

#include <game/app/Brackenmoor.h>
#include <game/buildings/Building.h>
#include <game/config/GameConfig.h>
#include <game/frame/UpdateUI.h>
#include <game/map/GameMap.h>
#include <game/world/IconsConfig.h>
#include <game/world/IconsObject.h>

#include <engine/render/RenderView.h>
#include <engine/scene/Camera.h>

#include <CEGUI/Window.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// A building of a chosen height.
class TallBuilding : public QNL::Building {
public:
    explicit TallBuilding(float height) : Building(nullptr), height(height) {}
    float getBuildingHeight() const override { return height; }
    float height;
};

class UpdateUITest : public guitest::GuiTest {
protected:
    void SetUp() override {
        guitest::GuiTest::SetUp();
        // The game parameters (the icons' fade radii) from the shipped tables.
        plat::testing::linkToCopy(std::string(BRK_SOURCE_DIR) + "/data/cfg", "cfg");
        QNL::GameConfig::getInstance();
        QNL::initBuildingStatusIcons();
        // The map's script object answers the step's "updateGUI".
        testsupport::defineMapFrameCallbacks();
        // Identity matrices: a world point is its own device point, the view 1280 x 720.
        QNL::renderView = QNL::makeRef<QNL::RenderView>(nullptr, 1280, 720);
        const D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
        QNL::renderView->getCamera()->setView(identity);
        QNL::renderView->getCamera()->setProjection(identity);
    }
    void TearDown() override {
        QNL::buildingsIconsMode = savedMode;
        QNL::GameMap* map = QNL::GameMap::getInstance();
        const auto& list = map->getBuildings();
        for (const auto& building : std::vector<std::shared_ptr<QNL::Building>>(list.begin(), list.end()))
            map->removeBuilding(building.get());
        QNL::renderView = nullptr;
        testsupport::releaseMapFrameCallbacks();
        QNL::GameConfig::destroyInstance();
        std::filesystem::remove("cfg");
        guitest::GuiTest::TearDown();
    }

    const int savedMode = QNL::buildingsIconsMode;
};

// The base at device height -0.25 and the top 0.25 above it at the view's centre row (360):
// the row's bottom lies 40 pixels below the top, the row itself one icon high.
TEST_F(UpdateUITest, aBuildingsIconRowStandsOverItsTopInTheSettingsMode) {
    auto building = std::make_shared<TallBuilding>(0.25f);
    testsupport::placeBuildingAt(*building, 0.0f, -0.25f, 0.5f);
    QNL::GameMap::getInstance()->addBuilding(building);
    ASSERT_TRUE(building->showIcon(9));
    const float iconSize = QNL::buildingIconsConfig.size;
    const struct {
        int mode;
        bool visible;
    } cases[] = {{QNL::IconsObject::modeShow, true}, {QNL::IconsObject::modeHide, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        QNL::buildingsIconsMode = c.mode;
        QNL::updateUI(16);
        CEGUI::Window* icon = building->findIcons()->getIcon(9).window;
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->isVisible(), c.visible);
        EXPECT_FLOAT_EQ(icon->getPosition().d_y.d_offset, 360.0f + 40.0f - iconSize);
    }
}

} // namespace
