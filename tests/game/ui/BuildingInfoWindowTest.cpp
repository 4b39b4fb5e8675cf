// The building information panel: one item per needed resource in name order, then the
// terrain work and the build time, each with its icon from the skin; the panel's width follows
// the items; the stock colours follow each recount; surplus items are hidden and kept.
#include "plat/testing/copies.h"
#include "tests/support/GuiTestSupport.h"

#include <engine/gui/GUIManager.h>
#include <engine/render/RenderView.h>
#include <engine/scene/Camera.h>
#include <game/app/Brackenmoor.h>
#include <game/config/ConfigDifficult.h>
#include <game/config/GameConfig.h>
#include <game/config/GameInfo.h>
#include <game/config/LanguageManager.h>
#include <game/config/ResourceConfig.h>
#include <game/ui/WindowBuildingInfo.h>
#include <game/ui/WindowBuildingText.h>
#include <game/ui/WindowManager.h>
#include <game/world/Game.h>

#include <CEGUI/falagard/ImagerySection.h>
#include <CEGUI/falagard/WidgetLookFeel.h>
#include <CEGUI/falagard/WidgetLookManager.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace guitest;

namespace buildinginfotest {

class BuildingInfoWindowTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        hadConfig = QNL::GameConfig::hasInstance();
        // The configuration reads the shipped tables from "cfg" here.
        std::error_code ignored;
        if (!hadConfig && !std::filesystem::exists("cfg", ignored)) {
            plat::testing::linkToCopy(std::filesystem::path(BRK_SOURCE_DIR) / "data" / "cfg", "cfg");
            linkedConfig = true;
        }
        QNL::GameConfig* config = QNL::GameConfig::getInstance();
        savedResources = config->resourceCfgs;
        // As the shipped configuration names them: without the image set.
        for (const char* name : {"planks", "stone", "tools", "wheat", "iron"})
            resources[name].icon = std::string("res_") + name;
        resources["unknown"].icon = "res_no_such_icon";
        config->resourceCfgs = &resources;
        window = std::make_unique<QNL::WindowBuildingInfo>();
        window->init();
    }
    void TearDown() override {
        window.reset();
        QNL::Game::instance().getGameInfo().storedAmounts.clear();
        QNL::GameConfig::getInstance()->resourceCfgs = savedResources;
        if (!hadConfig)
            QNL::GameConfig::destroyInstance();
        if (linkedConfig) {
            std::error_code ignored;
            std::filesystem::remove("cfg", ignored);
        }
        QNL::LanguageManager::destroyInstance();
        GuiTest::TearDown();
    }
    std::string prop(size_t item, const char* name) {
        return window->getItems().at(item)->getProperty(name).c_str();
    }
    float width(CEGUI::Window* w) { return w->getWidth().d_offset; }
    // A view of 1280 x 720 whose camera makes each world point its own device point.
    static void identityView() {
        QNL::renderView = QNL::makeRef<QNL::RenderView>(nullptr, 1280, 720);
        const D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
        QNL::renderView->getCamera()->setView(identity);
        QNL::renderView->getCamera()->setProjection(identity);
    }

    bool hadConfig = false;
    bool linkedConfig = false;
    QNL::ResourceCfgs resources;
    QNL::ResourceCfgs* savedResources = nullptr;
    std::unique_ptr<QNL::WindowBuildingInfo> window;
};


TEST_F(BuildingInfoWindowTest, itemsFollowTheResourcesTheStockAndTheExtras) {
    std::map<std::string, int32_t>& stock = QNL::Game::instance().getGameInfo().storedAmounts;
    stock = {{"planks", 5}, {"stone", 2}};
    window->setBuildingInfo("icon_house", 4, "Terramorphing",
                            {{"stone", 3}, {"planks", 5}, {"tools", 0}}, 20, 0);
    EXPECT_EQ(window->get("buldingIcon")->getProperty("NormalImage"), "GameSkin1/icon_house");
    CEGUI::Window* frame = window->get("resourcesFrame");
    ASSERT_EQ(window->getItems().size(), 4u);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FLOAT_EQ(width(frame), 158.0f);
    EXPECT_FLOAT_EQ(width(window->getRoot()), 215.0f);
    EXPECT_EQ(window->get("amount")->getText(), "4");
    EXPECT_FALSE(window->get("info_frame")->isVisible());
    const struct {
        const char *name, *have, *need, *image, *colour;
    } expected[] = {
        {"planks", "5", "5", "GameSkin1/res_planks", "FF00FF00"},
        {"stone", "2", "3", "GameSkin1/res_stone", "FFFF0000"},
        {"tools", "0", "0", "GameSkin1/res_tools", "FF00FF00"},
        {"", "", "20", "GameSkin1/iconBuild", nullptr},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(window->getItems()[i]->getUserString("resName"), expected[i].name);
        EXPECT_EQ(prop(i, "ItemCountHave"), expected[i].have);
        EXPECT_EQ(prop(i, "ItemCountNeed"), expected[i].need);
        EXPECT_EQ(prop(i, "ResImage"), expected[i].image);
        if (expected[i].colour) {
            EXPECT_NE(prop(i, "NormalTextColour").find(expected[i].colour), std::string::npos);
        }
        EXPECT_TRUE(window->getItems()[i]->isMousePassThroughEnabled());
        const CEGUI::URect& area = window->getItems()[i]->getArea();
        EXPECT_FLOAT_EQ(area.d_min.d_x.d_offset, 5.0f + 37.0f * static_cast<float>(i));
    }

    // An icon that no image set defines draws nothing instead of throwing while drawn.
    window->setResources({{"unknown", 1}}, 0, 0);
    EXPECT_EQ(prop(0, "ResImage"), "");

    // One item: the smallest panel; the others are hidden, kept, and still recounted.
    window->setResources({{"iron", 1}}, 0, 0);
    EXPECT_EQ(prop(0, "ResImage"), "GameSkin1/res_iron");
    EXPECT_EQ(window->getItems().size(), 4u);
    EXPECT_FLOAT_EQ(width(frame), 47.0f);
    EXPECT_FLOAT_EQ(width(window->getRoot()), 182.0f);
    EXPECT_TRUE(window->getItems()[0]->isVisible());
    EXPECT_FALSE(window->getItems()[1]->isVisible());
    stock["stone"] = 9;
    static_cast<QNL::WindowGame*>(window.get())->refresh();
    EXPECT_EQ(prop(1, "ItemCountHave"), "9");
    EXPECT_NE(prop(1, "NormalTextColour").find("FF00FF00"), std::string::npos);
    EXPECT_EQ(prop(3, "ItemCountHave"), "") << "the extras are never recounted";

    // Terrain work comes before the build time; nothing at all hides the frame.
    window->setResources({}, 7, 11);
    EXPECT_EQ(prop(0, "ItemCountNeed"), "11");
    EXPECT_EQ(prop(0, "ResImage"), "GameSkin1/iconTerraforming");
    EXPECT_EQ(prop(1, "ItemCountNeed"), "7");
    window->setResources({}, 0, 0);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FLOAT_EQ(width(frame), 84.0f) << "the width stays as it was";

    window->setSize(4, 3);
    EXPECT_EQ(window->get("sizeText")->getText(), "4 x 3");
    window->showInfoFrame(L"plain words", "FFFF8080");
    EXPECT_TRUE(window->get("info_frame")->isVisible());
    EXPECT_EQ(window->get("infoText")->getText(), "plain words");
}

// With identity view and projection a world point is its own device point: the panel's
// bottom centre follows the point from one frame to the next.
TEST_F(BuildingInfoWindowTest, thePanelFollowsThePointItIsShownAt) {
    identityView();
    CEGUI::Window* root = window->getRoot();
    const float width = root->getWidth().d_offset, height = root->getHeight().d_offset;
    const struct {
        D3DXVECTOR3 point;
        float x, y, alpha;
    } frames[] = {{{0.2f, 0.5f, 0.5f}, 0.6f, 0.25f, 1.0f},
                  {{-0.4f, -0.2f, 0.3f}, 0.3f, 0.6f, 1.0f},
                  {{0.0f, 0.0f, 2.0f}, 0.3f, 0.6f, 0.0f}};
    for (const auto& frame : frames) {
        window->showAt(frame.point);
        EXPECT_TRUE(root->isVisible());
        EXPECT_FLOAT_EQ(root->getAlpha(), frame.alpha);
        EXPECT_FLOAT_EQ(root->getPosition().d_x.d_scale, frame.x);
        EXPECT_FLOAT_EQ(root->getPosition().d_x.d_offset, -0.5f * width);
        EXPECT_FLOAT_EQ(root->getPosition().d_y.d_scale, frame.y);
        EXPECT_FLOAT_EQ(root->getPosition().d_y.d_offset, -height);
    }
    QNL::renderView = nullptr;
}

// Near an edge of the screen or under the building text panel (drawn above it) the panel moves
// as little as it must: onto the screen, then beside the text panel, below it when no side fits.
TEST_F(BuildingInfoWindowTest, thePanelKeepsOnTheScreenAndClearOfTheTextPanel) {
    identityView();
    QNL::WindowBuildingText text;
    text.init();
    text.getRoot()->show();
    window->keepClearOf({text.getRoot()});
    const CEGUI::Rectf panel = text.getRoot()->getUnclippedOuterRect().get();
    CEGUI::Window* root = window->getRoot();
    const struct {
        const char* where;
        D3DXVECTOR3 point;
        float left, top;
        bool textShown;
    } cases[] = {
        {"left of the text panel's middle", {-0.1f, 0.5f, 0.5f}, panel.left() - 182.0f, 20.0f, true},
        {"right of its middle", {0.1f, 0.5f, 0.5f}, panel.right(), 20.0f, true},
        {"text panel hidden", {0.0f, 0.5f, 0.5f}, 549.0f, 20.0f, false},
        {"past the right edge", {1.2f, 0.0f, 0.5f}, 1280.0f - 182.0f, 200.0f, true},
        {"past the top left corner", {-1.1f, 1.1f, 0.5f}, 0.0f, 0.0f, true},
        {"clear of everything", {0.5f, -0.5f, 0.5f}, 869.0f, 380.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        text.getRoot()->setVisible(c.textShown);
        window->showAt(c.point);
        const CEGUI::Rectf card = root->getUnclippedOuterRect().get();
        EXPECT_FLOAT_EQ(root->getAlpha(), 1.0f);
        EXPECT_NEAR(card.left(), c.left, 0.01f);
        EXPECT_NEAR(card.top(), c.top, 0.01f);
    }
    // A text panel wider than the screen leaves no side free: the panel goes below it.
    text.getRoot()->setVisible(true);
    text.getRoot()->setArea(CEGUI::URect(CEGUI::UDim(0.0f, 0.0f), CEGUI::UDim(0.02f, 0.0f), CEGUI::UDim(1.0f, 0.0f),
                                         CEGUI::UDim(0.14f, 0.0f)));
    window->showAt({0.0f, 0.5f, 0.5f});
    EXPECT_NEAR(root->getUnclippedOuterRect().get().top(), text.getRoot()->getUnclippedOuterRect().get().bottom(),
                0.01f);
    QNL::renderView = nullptr;
}

// Beside one panel the card may lie under the next: it goes on to the nearest place clear of
// all of them, and above or below them when no place in its row is clear.
TEST_F(BuildingInfoWindowTest, thePanelKeepsClearOfEveryPanelSet) {
    identityView();
    CEGUI::Window* parent = window->getRoot()->getParent();
    const auto panelAt = [&](float left, float top, float width, float height) {
        CEGUI::Window* panel = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow");
        panel->setArea(CEGUI::URect(CEGUI::UDim(0.0f, left), CEGUI::UDim(0.0f, top), CEGUI::UDim(0.0f, left + width),
                                    CEGUI::UDim(0.0f, top + height)));
        parent->addChild(panel);
        return panel;
    };
    // Cards 182 x 160: a point at device (x, y) puts the card's bottom centre at pixel
    // (640 + 640x, 360 - 360y).
    CEGUI::Window* a = panelAt(400.0f, 200.0f, 200.0f, 300.0f);
    CEGUI::Window* b = panelAt(600.0f, 300.0f, 150.0f, 100.0f);
    CEGUI::Window* wide = panelAt(0.0f, 560.0f, 1280.0f, 60.0f);
    window->keepClearOf({a, b, wide});
    CEGUI::Window* root = window->getRoot();
    const struct {
        const char* where;
        D3DXVECTOR3 point;
        float left, top;
    } cases[] = {
        // From 559: the right of a (600) lies under b, the right of b is 750, the left of a 218.
        {"under a, right of its middle", {0.0f, -0.1f, 0.5f}, 750.0f, 236.0f},
        {"under a, left of its middle", {-0.2f, -0.1f, 0.5f}, 218.0f, 236.0f},
        // No place in the wide panel's row: above it, where nothing else lies.
        {"under the wide panel", {0.9f, -0.9f, 0.5f}, 1098.0f, 400.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        window->showAt(c.point);
        const CEGUI::Rectf card = root->getUnclippedOuterRect().get();
        EXPECT_NEAR(card.left(), c.left, 0.01f);
        EXPECT_NEAR(card.top(), c.top, 0.01f);
    }
    // A hidden panel is not kept clear of.
    b->hide();
    window->showAt({0.0f, -0.1f, 0.5f});
    EXPECT_NEAR(root->getUnclippedOuterRect().get().left(), 600.0f, 0.01f);
    for (CEGUI::Window* panel : {a, b, wide})
        CEGUI::WindowManager::getSingleton().destroyWindow(panel);
    QNL::renderView = nullptr;
}

// The game's card keeps clear of the HUD panels: the city panel, the log, the mini map, the
// tool's help frames and the build menu the script makes (the card drew over the open menu).
TEST_F(BuildingInfoWindowTest, theGamesPanelKeepsClearOfTheHudPanels) {
    // The manager makes its own card under the same name.
    window.reset();
    identityView();
    QNL::WindowManager* manager = QNL::WindowManager::getInstance();
    manager->createWindows();
    CEGUI::Window* card = manager->getBuildingInfoWindow()->getRoot();
    std::vector<CEGUI::Window*> panels = {manager->getFixedWindow("WindowCity"),
                                                manager->getFixedWindow("WindowLogs"),
                                                manager->getFixedWindow("WindowMiniMap")};
    const std::array<std::string, 3> line = {"@help_place@", "GameSkin1/ButtonHelp_left", ""};
    manager->showToolHelp({line, line, line});
    panels.insert(panels.end(), manager->getHelpFrames().begin(), manager->getHelpFrames().end());
    // As the build menu's script lays it out: at the right, above the mini map.
    CEGUI::Window* buildMenu = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "BuildMenu");
    GUI::Manager::getInstance()->getLayer("script")->addChild(buildMenu);
    const CEGUI::Rectf miniMap = manager->getFixedWindow("WindowMiniMap")->getUnclippedOuterRect().get();
    const CEGUI::Sizef screen = card->getParentPixelSize();
    buildMenu->setArea(CEGUI::UDim(0, screen.d_width - 8.0f - 460.0f), CEGUI::UDim(0, miniMap.top() - 8.0f - 160.0f),
                       CEGUI::UDim(0, 460.0f), CEGUI::UDim(0, 160.0f));
    panels.push_back(buildMenu);
    for (CEGUI::Window* panel : panels)
        panel->show();
    for (CEGUI::Window* under : panels) {
        SCOPED_TRACE(under->getName().c_str());
        ASSERT_TRUE(under->isEffectiveVisible());
        // The card's top centre at the panel's centre (the point names its bottom centre).
        const CEGUI::Rectf area = under->getUnclippedOuterRect().get();
        const CEGUI::Vector2f centre = area.getPosition() + CEGUI::Vector2f(area.getWidth(), area.getHeight()) * 0.5f;
        const float bottom = centre.d_y + card->getPixelSize().d_height;
        manager->getBuildingInfoWindow()->showAt(
            {centre.d_x / screen.d_width * 2.0f - 1.0f, 1.0f - bottom / screen.d_height * 2.0f, 0.5f});
        const CEGUI::Rectf at = card->getUnclippedOuterRect().get();
        EXPECT_GE(at.left(), 0.0f);
        EXPECT_GE(at.top(), 0.0f);
        EXPECT_LE(at.right(), screen.d_width + 0.01f);
        EXPECT_LE(at.bottom(), screen.d_height + 0.01f);
        for (CEGUI::Window* panel : panels) {
            const CEGUI::Rectf p = panel->getUnclippedOuterRect().get();
            const bool overlaps = at.left() < p.right() - 0.01f && at.right() > p.left() + 0.01f &&
                                  at.top() < p.bottom() - 0.01f && at.bottom() > p.top() + 0.01f;
            EXPECT_FALSE(overlaps) << "under " << panel->getName().c_str();
        }
    }
    CEGUI::WindowManager::getSingleton().destroyWindow(buildMenu);
    manager->deinit();
    QNL::renderView = nullptr;
}

// The items and the building's icon draw the images their properties name: their looks hold
// an image component that reads the property (without one the squares stay empty).
TEST_F(BuildingInfoWindowTest, theItemsAndTheIconDrawTheImagesTheirPropertiesName) {
    const std::pair<const char*, const char*> looks[] = {{"GameSkin1/BuildingResItem", "ResImage"},
                                                         {"GameSkin1/BuildingIcon", "NormalImage"}};
    for (const auto& [look, property] : looks) {
        SCOPED_TRACE(look);
        const CEGUI::WidgetLookFeel& feel = CEGUI::WidgetLookManager::getSingleton().getWidgetLook(look);
        bool drawn = false;
        for (const CEGUI::String& section : feel.getImagerySectionNames()) {
            CEGUI::ImagerySection::ImageryComponentIterator images =
                feel.getImagerySection(section).getImageryComponentIterator();
            for (; !images.isAtEnd(); ++images)
                drawn = drawn || (*images).getImagePropertySource() == property;
        }
        EXPECT_TRUE(drawn);
    }
}

// The stock figures show green or red: every text of an item draws in the colour its
// "NormalTextColour" names (without that the colour set on the item is never seen).
TEST_F(BuildingInfoWindowTest, theItemsTextsDrawInTheStockColour) {
    const CEGUI::WidgetLookFeel& feel =
        CEGUI::WidgetLookManager::getSingleton().getWidgetLook("GameSkin1/BuildingResItem");
    int texts = 0;
    for (const CEGUI::String& section : feel.getImagerySectionNames()) {
        CEGUI::ImagerySection::TextComponentIterator text =
            feel.getImagerySection(section).getTextComponentIterator();
        for (; !text.isAtEnd(); ++text, ++texts)
            EXPECT_EQ(std::string((*text).getColoursPropertySource().c_str()), "NormalTextColour")
                << (*text).getTextPropertySource();
    }
    EXPECT_EQ(texts, 2);
}

} // namespace buildinginfotest
