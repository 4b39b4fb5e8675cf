// The game log's kinds beside lines added on other threads, a chart the full atlas had no zone
// for, the map pictures of land far above the sea, and a professions spinner below zero.
#include "tests/game/ui/MenuTestSupport.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/LogMessages.h"

#include <game/map/GameMap.h>
#include <game/ui/WindowProfessions.h>

#include <game/terrain/HeightMap.h>
#include <game/ui/ChartsTexture.h>
#include <game/ui/WindowLogs.h>
#include <game/ui/WindowManager.h>

#include <CEGUI/ImageManager.h>
#include <CEGUI/widgets/Spinner.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <thread>

using QNL::ChartsTexture;
using QNL::WindowLogs;

namespace ingamewindowsreviewtest {

// Warnings come in from a worker while the player turns a filter off and on and the log is
// reset: the kinds the alert reads are the lock's, so the sanitizer of threads sees no race.
TEST(LogKindsBesideWorkers, aFilterTurnedWhileAWorkerAddsWarningsKeepsEveryLine) {
    WindowLogs logs;
    constexpr int lines = 400;
    std::thread worker([&logs] {
        for (int n = 0; n < lines; ++n)
            logs.addLog(u"warning", QNL::LOG_DISASTER, QNL::LOG_COLOR_WARNING);
    });
    for (int n = 0; n < lines; ++n) {
        logs.setFilter(QNL::LOG_DISASTER, n % 2 != 0);
        if (n % 50 == 0)
            logs.reset();
    }
    worker.join();
    logs.setFilter(QNL::LOG_DISASTER, true);
    EXPECT_EQ(logs.filterMask(), WindowLogs::allKinds);
    for (size_t slot : logs.shownSlots())
        EXPECT_EQ(logs.entryAt(slot).text, u"warning");
}

class FullAtlasTest : public guitest::GuiTest {
protected:
    void TearDown() override {
        ChartsTexture::destroyInstance();
        GuiTest::TearDown();
    }
    ChartsTexture* charts() { return ChartsTexture::getInstance(); }
};

// A building's chart asked for when all zones are taken is drawn into nothing, with a line,
// and gets a zone when it asks again after one was freed.
TEST_F(FullAtlasTest, aChartRefusedAZoneIsNotDrawnAndTheGameGoesOn) {
    for (int i = 0; i < ChartsTexture::zoneCount; ++i)
        charts()->createZone(std::to_string(1000 + i));
    charts()->createZone("full");
    ASSERT_EQ(charts()->findZone("full"), -1);
    {
        auto canvas = charts()->lockCanvas();
        charts()->clear();
        charts()->drawLine(0, 50, 315, 50, 0x0000FF);
        charts()->updateZone("full");
    }
    EXPECT_TRUE(testsupport::logHas("No zone! Update failed!"));
    charts()->freeZone(charts()->findZone("1007"));
    charts()->createZone("full");
    EXPECT_EQ(charts()->findZone("full"), 7);
    EXPECT_TRUE(CEGUI::ImageManager::getSingleton().isDefined("TextureCharts/full"));
    {
        auto canvas = charts()->lockCanvas();
        charts()->clear();
        charts()->updateZone("full");
    }
}

// A downloaded map may scale its heights far beyond any mountain: the highest land is white in
// the preview and the minimap, as every height from about 80 up is.
TEST(MapPictureHeights, landFarAboveTheSeaIsWhiteInThePictures) {
    const uint32_t white = QNL::WindowManager::storedPixel(255, 255, 255);
    for (const float height : {80.0f, 1000.0f, 1e9f, 4.2e9f, FLT_MAX}) {
        int r = 0, g = 0, b = 0;
        QNL::WindowManager::heightColour(height, r, g, b);
        EXPECT_EQ(QNL::WindowManager::storedPixel(r, g, b), white) << height;
        QNL::WindowManager::shadedLandColour(height, 0, r, g, b);
        EXPECT_EQ(QNL::WindowManager::storedPixel(r, g, b), white) << height;
    }
    // Far below the sea the minimap's colour before the water is the sand's, as just below.
    int sandR = 0, sandG = 0, sandB = 0;
    QNL::WindowManager::shadedLandColour(-1.0f, 0, sandR, sandG, sandB);
    for (const float height : {-1e9f, -4.2e9f, -FLT_MAX}) {
        int r = 0, g = 0, b = 0;
        QNL::WindowManager::shadedLandColour(height, 0, r, g, b);
        EXPECT_EQ(QNL::WindowManager::storedPixel(r, g, b), QNL::WindowManager::storedPixel(sandR, sandG, sandB))
            << height;
    }
    QNL::WindowManager manager;
    QNL::HeightMap heights(16, 0, 0);
    std::fill(heights.getHeights().begin(), heights.getHeights().end(), 4.2e9f);
    manager.drawMapPreview(&heights, 0, 0);
    EXPECT_EQ(manager.imagePixel(209, 209), white);
}

// The down arrow of a profession nobody has takes its spinner below zero for a moment: the next
// update shows the counted 0 again.
class ProfessionSpinnerTest : public menutest::MenuTest {
protected:
    void SetUp() override {
        if (QNL::GameMap::hasInstance())
            QNL::GameMap::destroyInstance();
        MenuTest::SetUp();
        // The in-game menu would take the click.
        menuWindow()->getRoot()->hide();
        QNL::GameConfig::getInstance()->professions = {"farmer", "hunter", "smith"};
        QNL::GameMap::getInstance();
    }
    void TearDown() override {
        QNL::GameMap::destroyInstance();
        MenuTest::TearDown();
    }
};

TEST_F(ProfessionSpinnerTest, aSpinnerTakenBelowZeroShowsTheCountedNumberAgain) {
    QNL::WindowProfessions* window = QNL::WindowProfessions::current();
    ASSERT_NE(window, nullptr);
    window->getRoot()->show();
    window->onUpdate();
    auto* farmers = dynamic_cast<CEGUI::Spinner*>(window->getRoot()->getChildRecursive("farmer_spin"));
    ASSERT_NE(farmers, nullptr);
    ASSERT_EQ(farmers->getCurrentValue(), 0.0);
    // The arrow acts on the press.
    guitest::clickOn(farmers->getChild("__auto_decbtn__"));
    guitest::context().injectMouseButtonDown(CEGUI::LeftButton);
    guitest::context().injectMouseButtonUp(CEGUI::LeftButton);
    ASSERT_LT(farmers->getCurrentValue(), 0.0);
    window->onUpdate();
    EXPECT_EQ(farmers->getCurrentValue(), 0.0);
}

} // namespace ingamewindowsreviewtest
