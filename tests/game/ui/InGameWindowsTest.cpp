// The first-person bar, the inventory pick-up window, the tutorial's help panel and
// highlights and the worker popups, over the shipped layouts and a small map of their own.
#include "MenuTestSupport.h"
#include "tests/support/InGameFrameSupport.h"

#include <game/actions/ActionCitizenGame.h>
#include <game/actions/ActionCitizenTreePlanting.h>
#include <game/buildings/Building.h>
#include <game/citizens/Human.h>
#include <game/config/HumanConfig.h>
#include <game/config/ResourceConfig.h>
#include <game/map/GameMap.h>
#include <game/ui/WindowFirstPerson.h>
#include <game/ui/WindowInstructionFrame.h>
#include <game/ui/WindowInstructionLayout.h>
#include <game/ui/WindowInstructionLight.h>
#include <game/ui/WindowInstructionMark.h>
#include <game/ui/WindowInventoryPickup.h>
#include <game/ui/WindowLayout.h>
#include <game/ui/WorkerPopup.h>

#include <CEGUI/ImageManager.h>
#include <CEGUI/widgets/Slider.h>
#include <tolua++.h>

#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using QNL::WindowManager;

namespace ingamewindowstest {

std::string text(const CEGUI::Window* window) {
    return window->getText().c_str();
}

std::string property(const CEGUI::Window* window, const char* name) {
    return window->getProperty(name).c_str();
}

float progress(const CEGUI::Window* window) {
    return std::stof(property(window, "CurrentProgress"));
}

// The windows with two resources, a citizen kind and a map holding what a test adds.
class InGameWindowsTest : public menutest::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        menuWindow()->getRoot()->hide();
        // A map of this test's own: its citizens go with it.
        QNL::GameMap::destroyInstance();
        QNL::GameConfig* config = QNL::GameConfig::getInstance();
        for (const auto& [name, weight, duration] :
             {std::tuple<const char*, uint32_t, uint32_t>{"logs", 10, 0}, {"berries", 1, 0}, {"clothes", 2, 1000}, {"meat", 1, 0}}) {
            QNL::ResourceConfig& resource = resources[name];
            resource.name = name;
            resource.icon = std::string("res_") + name;
            resource.weight = weight;
            resource.equipDuration = duration;
        }
        config->resourceCfgs = &resources;
        kind.name = "Walker";
        kind.isCitizen = true;
        kind.adultAge = 16;
        kind.carryingCapacity = 50;
        kind.maxSatiety = 200;
    }
    void TearDown() override {
        QNL::Game::instance().setControlledCitizen(nullptr);
        QNL::Game::instance().setSelectedObject(0);
        QNL::GameMap* map = QNL::GameMap::getInstance();
        for (const auto& building : buildings)
            map->removeBuilding(building.get());
        buildings.clear();
        QNL::GameMap::destroyInstance();
        MenuTest::TearDown();
    }

    WindowManager* manager() { return WindowManager::getInstance(); }
    std::shared_ptr<QNL::Human> addCitizen(float x, float z) {
        auto citizen = std::make_shared<QNL::Human>(true, 20, &kind);
        QNL::GameMap::getInstance()->insertHuman(citizen);
        citizen->teleportTo(D3DXVECTOR2(x, z));
        return citizen;
    }
    // A 4 x 4 store without configuration around (10, 10).
    std::shared_ptr<QNL::Building> addStore(const std::map<std::string, unsigned>& stock) {
        auto building = std::make_shared<QNL::Building>(nullptr, D3DXVECTOR2(10.0f, 10.0f), 0, 4, 4);
        building->initBuilding();
        for (const auto& [name, count] : stock)
            building->setResourceCount(name, count);
        QNL::GameMap::getInstance()->addBuilding(building);
        buildings.push_back(building);
        return building;
    }

    QNL::ResourceCfgs resources;
    QNL::HumanConfig kind;
    std::vector<std::shared_ptr<QNL::Building>> buildings;
};

// --- the first-person bar ---

TEST(FirstPersonButtons, rowsSortBySequenceAndIncompleteRowsTakeNoButton) {
    {
        std::ofstream table("buttons.csv");
        table << "name,id,ability,tooltip,icon,icon disabled,sequence\n"
                 "A,a,ab,,,,5\nB,b,,,,,1\n,x,,,,,0\nC,c,,,,,5\nD,d,,,,,3\nE,,,,,,2\n";
    }
    const auto records = QNL::WindowFirstPerson::readButtons(L"buttons.csv");
    std::vector<std::string> ids;
    for (const auto& record : records)
        ids.push_back(record.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"b", "d", "a", "c"}));
    EXPECT_EQ(records[2].ability, "ab");
    EXPECT_EQ(records[1].ability, "");
}

TEST_F(InGameWindowsTest, theFirstPersonBarShowsTheControlledCitizenAtMostEvery100Ms) {
    QNL::WindowFirstPerson* bar = manager()->getFirstPersonBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(manager()->getFirstPersonWindow(), bar);
    // The shipped table's buttons, found by their ids.
    ASSERT_EQ(bar->abilityButtons.size(), 4u);
    EXPECT_EQ(bar->abilityButtons[0].first, "harvest_blessing");
    EXPECT_EQ(std::string(bar->abilityButtons[0].second->getName().c_str()), "btnAbilityBlessing");
    EXPECT_NE(bar->getRoot()->getChildRecursive("btnAbilityRain"), nullptr);
    EXPECT_EQ(bar->abilityButtons[2].first, "shooting");
    EXPECT_EQ(bar->abilityButtons[3].first, "tree_planting");

    layer("firstlook_hud")->show();
    bar->getRoot()->show();
    auto citizen = addCitizen(3.0f, 3.0f);
    citizen->setResourceCount("logs", 3);
    citizen->setWorkRole("hunter");
    citizen->setSatiety(50);
    QNL::Game::instance().setControlledCitizen(citizen);
    bar->update(16);
    CEGUI::Window* root = bar->getRoot();
    EXPECT_EQ(text(root->getChildRecursive("ProgressBar")), "3 / 5") << "capacity 50 over the weight 10";
    EXPECT_FLOAT_EQ(progress(root->getChildRecursive("ProgressBar")), 0.6f);
    EXPECT_FLOAT_EQ(progress(root->getChildRecursive("Hunger_progressbar")), 0.25f);
    EXPECT_FLOAT_EQ(progress(root->getChildRecursive("ChargeProgress")), 1.0f) << "no ability runs";
    EXPECT_FLOAT_EQ(root->getChildRecursive("Cloth_img")->getAlpha(), 0.2f) << "the default dress";
    EXPECT_EQ(property(root->getChildRecursive("Item"), "NormalImage"), "GameSkin1/res_logs");
    EXPECT_EQ(property(bar->abilityButtons[1].second, "IconColour"), "FFFFFFFF");

    // Within 100 ms nothing but the charge is rewritten.
    citizen->setResourceCount("logs", 4);
    bar->update(50);
    EXPECT_EQ(text(root->getChildRecursive("ProgressBar")), "3 / 5");
    bar->update(50);
    EXPECT_EQ(text(root->getChildRecursive("ProgressBar")), "4 / 5");

    // Without a controlled citizen the bars fall back; the work icon keeps its image.
    const std::string work = property(root->getChildRecursive("work"), "Image");
    QNL::Game::instance().setControlledCitizen(nullptr);
    bar->update(100);
    EXPECT_EQ(text(root->getChildRecursive("ProgressBar")), "");
    EXPECT_FLOAT_EQ(progress(root->getChildRecursive("Hunger_progressbar")), 0.0f);
    EXPECT_EQ(property(root->getChildRecursive("Item"), "NormalImage"), "");
    EXPECT_EQ(property(root->getChildRecursive("work"), "Image"), work);

    // Hidden, the countdown stands still.
    bar->getRoot()->hide();
    const uint32_t countdown = bar->refreshCountdown;
    bar->update(30);
    EXPECT_EQ(bar->refreshCountdown, countdown);
}

// --- the inventory pick-up window ---

TEST(PickupCapacity, theFreeRoomNeverWrapsAndAWeightlessResourceHasNoLimit) {
    const struct {
        uint32_t capacity, carried, weight, free;
    } cases[] = {
        {50, 20, 10, 3}, {50, 50, 10, 0}, {50, 60, 10, 0} /* carrying more than the capacity */,
        {50, 0, 0, std::numeric_limits<uint32_t>::max()}, {4294967295u, 0, 1, 4294967295u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QNL::WindowInventoryPickup::freeUnits(c.capacity, c.carried, c.weight), c.free)
            << c.capacity << " " << c.carried << " " << c.weight;
}

TEST_F(InGameWindowsTest, thePickupSliderIsLimitedByStockAndRoomAndTheWindowClosesWhenTheCitizenLeaves) {
    QNL::WindowInventoryPickup* pickup = manager()->getInventoryPickupWindow();
    ASSERT_NE(pickup, nullptr);
    layer("firstlook_hud")->show();
    auto store = addStore({{"berries", 4}, {"logs", 10}});
    auto citizen = addCitizen(10.0f, 10.0f);
    citizen->setResourceCount("berries", 20); // 20 of the 50 carried: room for 3 logs
    const QNL::BuildingArea area = store->getCleaningArea();
    ASSERT_TRUE(area.inBounds(citizen->getPos()))
        << area.x0 << " " << area.y0 << " " << area.x1 << " " << area.y1 << " at " << citizen->getPos().x << ","
        << citizen->getPos().y;
    CEGUI::GUIContext& gui = guitest::context();
    gui.getMouseCursor().hide();

    ASSERT_TRUE(manager()->showInventoryPickup(store.get(), citizen.get()));
    EXPECT_FALSE(manager()->showInventoryPickup(store.get(), citizen.get())) << "already open";
    EXPECT_TRUE(gui.getMouseCursor().isVisible());
    CEGUI::Window* root = pickup->getRoot();
    CEGUI::Window* items = root->getChildRecursive("Inventory")->getChildRecursive("__auto_container__");
    ASSERT_EQ(items->getChildCount(), 2u);
    CEGUI::Window* logs = items->getChildAtIdx(1);
    EXPECT_EQ(std::string(logs->getUserString("res").c_str()), "logs");
    EXPECT_EQ(property(logs, "ItemCount"), "10");

    // A right click on an item counts as a pick too; the view turns to the quantity.
    guitest::clickOn(logs, CEGUI::RightButton);
    auto* slider = static_cast<CEGUI::Slider*>(root->getChildRecursive("res_slider"));
    EXPECT_TRUE(root->getChildRecursive("Quantity")->isVisible());
    EXPECT_FALSE(root->getChildRecursive("Inventory")->isVisible());
    EXPECT_FLOAT_EQ(slider->getMaxValue(), 3.0f);
    EXPECT_FLOAT_EQ(slider->getCurrentValue(), 3.0f);
    EXPECT_EQ(text(root->getChildRecursive("res_count")), "3");

    // The stock drops below the room: the next refresh (after more than a second) follows it.
    store->setResourceCount("logs", 2);
    pickup->update(1000);
    EXPECT_FLOAT_EQ(slider->getMaxValue(), 3.0f) << "not before a second has passed";
    pickup->update(1);
    EXPECT_FLOAT_EQ(slider->getMaxValue(), 2.0f);
    EXPECT_FLOAT_EQ(slider->getCurrentValue(), 2.0f);
    store->setResourceCount("logs", 0);
    pickup->update(1001);
    EXPECT_TRUE(root->getChildRecursive("res_ok")->isDisabled());

    // A right click on "res_cancel" does nothing; a left one goes back to the list.
    guitest::clickOn(root->getChildRecursive("res_cancel"), CEGUI::RightButton);
    EXPECT_TRUE(root->getChildRecursive("Quantity")->isVisible());
    guitest::clickOn(root->getChildRecursive("res_cancel"));
    EXPECT_TRUE(root->getChildRecursive("Inventory")->isVisible());

    // The citizen walks out: the window closes at the next refresh and gives the cursor back.
    citizen->teleportTo(D3DXVECTOR2(40.0f, 40.0f));
    pickup->update(1001);
    EXPECT_FALSE(root->isVisible());
    EXPECT_FALSE(gui.getMouseCursor().isVisible());
    EXPECT_EQ(pickup->getSource(), nullptr);
    EXPECT_TRUE(manager()->showInventoryPickup(store.get(), citizen.get())) << "closed, it opens again";
    root->hide();
    gui.getMouseCursor().show();
}

TEST_F(InGameWindowsTest, theCitizenToolsShowTheAimAndTheBigHelpAndTakeThemAlongWhenTheyEnd) {
    layer("firstlook_hud")->show();
    layer("instruction")->show();
    CEGUI::Window* bar = manager()->getFirstPersonBar()->getRoot();
    bar->show();
    CEGUI::Window* aim = bar->getChildRecursive("iconAim");
    ASSERT_NE(aim, nullptr);
    EXPECT_FALSE(aim->isVisible()) << "hidden until a tool aims";
    EXPECT_EQ(property(aim, "Image"), "GameSkin1/iconAim");

    // The tree-planting tool aims at the middle of the view while it is current.
    auto planting = std::make_unique<QNL::ActionCitizenTreePlanting>(nullptr, 0.0f);
    planting->activate();
    EXPECT_TRUE(aim->isVisible());
    const CEGUI::Rectf aimed = aim->getUnclippedOuterRect().get();
    EXPECT_FLOAT_EQ((aimed.left() + aimed.right()) / 2.0f, 640.0f);
    EXPECT_FLOAT_EQ((aimed.top() + aimed.bottom()) / 2.0f, 360.0f);
    planting.reset();
    EXPECT_FALSE(aim->isVisible());

    // The first-person tool's big help: the interaction, then the pick-up.
    const auto& big = manager()->getBigHelpFrames();
    manager()->showCitizenHelp("@actHelp_build@", true);
    ASSERT_EQ(big.size(), 2u);
    EXPECT_TRUE(big[1]->isVisible());
    EXPECT_EQ(property(big[0], "ImageLeft"), "GameSkin1/ButtonHelp_left");
    EXPECT_EQ(property(big[0], "UsedRigth"), "[font='DejaVuSans-Bold']" + translated(L"@actHelp_build@"));
    EXPECT_EQ(property(big[1], "UsedRigth"), "[font='DejaVuSans-Bold']" + translated(L"@actHelp_inventory_pick@"));
    manager()->showCitizenHelp("", true);
    EXPECT_EQ(property(big[0], "ImageLeft"), "GameSkin1/ButtonHelp_right");
    EXPECT_FALSE(big[1]->isVisible());

    // Ending the first-person tool closes the pick-up window and the big help.
    auto store = addStore({{"logs", 10}});
    auto citizen = addCitizen(10.0f, 10.0f);
    CEGUI::GUIContext& gui = guitest::context();
    ASSERT_TRUE(manager()->showInventoryPickup(store.get(), citizen.get()));
    auto citizenTool = std::make_unique<QNL::ActionCitizenGame>();
    citizenTool.reset();
    EXPECT_FALSE(manager()->isInventoryPickupVisible());
    for (CEGUI::Window* frame : big)
        EXPECT_FALSE(frame->isVisible());
    gui.getMouseCursor().show();
}

TEST_F(InGameWindowsTest, everyImageTheWindowsAndToolsNameIsShipped) {
    for (const char* name :
         {"GameSkin1/ButtonHelp_left", "GameSkin1/ButtonHelp_none", "GameSkin1/ButtonHelp_right",
          "GameSkin1/ButtonHelp_wheel", "GameSkin1/ComboboxListBigBackdrop", "GameSkin1/iconAim",
          "GameSkin1/iconBuild", "GameSkin1/iconTerraforming", "GameSkin1/iconSettings", "GameSkin1/iconScrollRight",
          "GameSkin1/iconterra_flattenground", "GameSkin1/iconterra_flattenslope", "GameSkin1/iconterra_ramp",
          "GameSkin1/iconterra_up_area", "GameSkin1/iconterra_up_point", "GameSkin1/icon_house",
          "GameSkin1/icon_house_big", "GameSkin1/icon_work", "GameSkin1/icon_field", "GameSkin1/icon_pasture",
          "GameSkin1/icon_storage", "GameSkin1/icon_well", "GameSkin1/ani_cow", "GameSkin1/ani_deer",
          "GameSkin1/ani_sheep", "GameSkin1/ani_wolf"})
        EXPECT_TRUE(CEGUI::ImageManager::getSingleton().isDefined(name)) << name;
}

// --- the tutorial's help panel and highlights ---

TEST_F(InGameWindowsTest, theHelpPanelShowsItsButtonsAsAskedAndASecondOneReplacesIt) {
    CEGUI::Window* first = manager()->showHelp("GUI/layouts/TutorialInfo.layout", "@tutorial@", "plain text",
                                               false, true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(manager()->getHelpWindow(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(text(first->getChildRecursive("title_lbl")), translated(L"@tutorial@"));
    EXPECT_EQ(text(first->getChildRecursive("text_lbl")), "plain text");
    EXPECT_FALSE(first->getChildRecursive("button_ok")->isVisible());
    EXPECT_TRUE(first->getChildRecursive("button_skip")->isVisible());
    EXPECT_NE(std::string(first->getName().c_str()), "TutorialInfo") << "a unique name";

    CEGUI::Window* second = manager()->showHelp("GUI/layouts/TutorialInfo.layout", "b", "c", true, false);
    EXPECT_EQ(manager()->getHelpWindow(), second);
    EXPECT_EQ(layer("instruction")->getChildRecursive(first->getName()), nullptr) << "the first one went";
    manager()->hideHelp();
    EXPECT_FALSE(second->isVisible());
}

TEST_F(InGameWindowsTest, theHighlightsFrameMarkAndLightTheirTarget) {
    layer("instruction")->show();
    layer("script")->show();
    CEGUI::Window* button = addWidget("GameSkin1/Button", "tutorialTarget", "script",
                                      CEGUI::URect(CEGUI::UDim(0, 100), CEGUI::UDim(0, 50), CEGUI::UDim(0, 300),
                                                   CEGUI::UDim(0, 130)));

    manager()->setInstructionFrameWindow(button, 100);
    QNL::WindowInstructionFrame* frame = manager()->getInstructionFrame();
    manager()->updateInstructionWindows(350);
    CEGUI::Window* frameWindow = frame->getBlinkWindow();
    const CEGUI::Rectf framed = frameWindow->getUnclippedOuterRect().get();
    EXPECT_FLOAT_EQ(framed.left(), 96.0f);
    EXPECT_FLOAT_EQ(framed.top(), 46.0f);
    EXPECT_FLOAT_EQ(framed.getWidth(), 208.0f);
    EXPECT_FLOAT_EQ(framed.getHeight(), 88.0f);
    EXPECT_EQ(frame->getElapsed(), 50u) << "three flips in one update of 350 ms";
    EXPECT_FLOAT_EQ(frameWindow->getAlpha(), 0.5f);
    EXPECT_TRUE(frameWindow->isMousePassThroughEnabled());

    manager()->setInstructionMarkWindow(button);
    manager()->updateInstructionWindows(16);
    const CEGUI::Rectf marked = manager()->getInstructionMark()->getBlinkWindow()->getUnclippedOuterRect().get();
    EXPECT_FLOAT_EQ(marked.left(), 100.0f + 100.0f - 10.0f);
    EXPECT_FLOAT_EQ(marked.top(), 50.0f - 20.0f - 4.0f);
    CEGUI::Window* mark = manager()->getInstructionMark()->getBlinkWindow();
    EXPECT_EQ(property(mark, "Image"), "GameSkin1/ButtonHelp_left");
    manager()->updateInstructionWindows(500);
    EXPECT_EQ(property(mark, "Image"), "GameSkin1/ButtonHelp_none");

    manager()->setInstructionLightWindow(button);
    manager()->updateInstructionWindows(16);
    const struct {
        float x, y, w, h;
    } curtains[] = {{0, 0, 100, 720}, {300, 0, 980, 720}, {100, 0, 200, 50}, {100, 130, 200, 590}};
    const auto& made = manager()->getInstructionLight()->getCurtains();
    for (size_t i = 0; i < 4; ++i) {
        const CEGUI::Rectf area = made[i]->getUnclippedOuterRect().get();
        EXPECT_FLOAT_EQ(area.left(), curtains[i].x) << i;
        EXPECT_FLOAT_EQ(area.top(), curtains[i].y) << i;
        EXPECT_FLOAT_EQ(area.getWidth(), curtains[i].w) << i;
        EXPECT_FLOAT_EQ(area.getHeight(), curtains[i].h) << i;
        EXPECT_EQ(property(made[i], "Image"), "GameSkin1/ComboboxListBigBackdrop") << i;
    }

    manager()->setInstructionLayoutWindow(button, "GUI/layouts/InstructionNote.layout", "@tutorial@");
    manager()->updateInstructionWindows(16);
    QNL::WindowLayout* note = manager()->getInstructionLayout()->getLayout();
    const CEGUI::Rectf noted = note->getRoot()->getUnclippedOuterRect().get();
    EXPECT_FLOAT_EQ(noted.left(), 100.0f);
    EXPECT_FLOAT_EQ(noted.getWidth(), 200.0f);
    EXPECT_EQ(text(note->getRoot()->getChildRecursive("text_label")), translated(L"@tutorial@"));

    // A closed window takes the frame, mark and light laid over it along; the layout stays.
    manager()->checkInstructionWindows(layer("script"));
    EXPECT_EQ(manager()->getInstructionFrame(), nullptr);
    EXPECT_EQ(manager()->getInstructionMark(), nullptr);
    EXPECT_EQ(manager()->getInstructionLight(), nullptr);
    ASSERT_NE(manager()->getInstructionLayout(), nullptr);
    manager()->resetInstructionLayoutWindow();

    // A target destroyed under a highlight is forgotten, not followed.
    CEGUI::Window* gone = CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow");
    layer("script")->addChild(gone);
    manager()->setInstructionFrameWindow(gone, 0);
    CEGUI::WindowManager::getSingleton().destroyWindow(gone);
    manager()->updateInstructionWindows(16);
    EXPECT_EQ(manager()->getInstructionFrame()->getTarget(), nullptr);
    EXPECT_FALSE(manager()->getInstructionFrame()->getBlinkWindow()->isVisible());
    manager()->resetInstructionFrameWindow();
}

// --- worker popups ---

TEST_F(InGameWindowsTest, aPopupsFoodsAreThoseTheFirstEntriesAgreeOnButNeverNone) {
    QNL::GameConfig* config = QNL::GameConfig::getInstance();
    config->foodsByVitamin = {{1, {"bread", "fish", "meat"}}, {2, {"fish", "meat"}}, {3, {"meat"}}, {4, {"bread"}},
                              {5, {"fish"}}, {6, {"a", "b", "c", "d"}}};
    const struct {
        std::vector<uint32_t> types;
        std::vector<std::string> foods;
    } cases[] = {
        {{1, 2, 3}, {"meat"}},
        {{4, 5}, {"bread"}},
        {{6}, {"a", "b", "c", "d"}},
        {{}, {}},
        {{9, 1}, {}},
        {{1, 9, 2, 3}, {"fish", "meat"}} /* only the first three entries count */,
    };
    for (const auto& c : cases)
        EXPECT_EQ(QNL::WorkerPopup::wantedFoods(c.types), c.foods) << c.types.size();
    // A citizen without a food entry the table knows gets no bubble.
    auto citizen = addCitizen(5.0f, 5.0f);
    citizen->foodTimes.clear();
    QNL::WorkerPopup none("", citizen.get(), 3000, 0, 0);
    EXPECT_EQ(none.getRemaining(), 0u);
    EXPECT_FALSE(none.getBubble()->isVisible());
    citizen->foodTimes = {{1, 0}, {2, 0}, {3, 0}};
    QNL::WorkerPopup meat("", citizen.get(), 3000, 0, 0);
    EXPECT_EQ(property(meat.getBubble(), "Description"), "[image='GameSkin1/res_meat']");
    EXPECT_FLOAT_EQ(meat.getBubble()->getPixelSize().d_width, 90.0f);
    for (QNL::WorkerPopup* popup : {&none, &meat}) {
        CEGUI::Window* bubble = popup->releaseBubble();
        bubble->getParent()->destroyChild(bubble);
    }
}

TEST_F(InGameWindowsTest, aPopupShowsItsTimeOverItsCitizenAndGoesWithACameraMove) {
    auto citizen = addCitizen(5.0f, 5.0f);
    manager()->addWorkerPopup("Hello", citizen.get(), 3000, 0, 0);
    ASSERT_EQ(manager()->getWorkerPopupsCount(), 1u);
    EXPECT_TRUE(manager()->findWorkerPopup(citizen->getUID()));
    const QNL::WorkerPopup* popup = manager()->getWorkerPopup(0);
    CEGUI::Window* bubble = popup->getBubble();
    EXPECT_EQ(property(bubble, "Description"), "Hello");
    EXPECT_FLOAT_EQ(bubble->getPixelSize().d_width, 119.0f);
    EXPECT_EQ(popup->getRemaining(), 2999u);

    // 3000 ms in frames of 16: 187 more updates keep it, the 188th ends it.
    QNL::WorkerPopup timed("x", citizen.get(), 3000, 0, 0);
    timed.update(1);
    for (int frame = 0; frame < 187; ++frame)
        timed.update(16);
    EXPECT_GT(timed.getRemaining(), 0u);
    timed.update(16);
    EXPECT_EQ(timed.getRemaining(), 0u);
    CEGUI::Window* timedBubble = timed.releaseBubble();
    timedBubble->getParent()->destroyChild(timedBubble);

    // The bubble sits with its bottom edge on the anchor, 20 pixels left of it; off screen hidden.
    QNL::WorkerPopup placed("y", citizen.get(), 3000, 100, 50);
    placed.placeAtDevicePoint(D3DXVECTOR3(0.0f, 0.0f, 0.5f));
    const CEGUI::Rectf at = placed.getBubble()->getUnclippedOuterRect().get();
    EXPECT_FLOAT_EQ(at.left(), 640.0f - 20.0f);
    EXPECT_FLOAT_EQ(at.bottom(), 360.0f);
    EXPECT_TRUE(placed.getBubble()->isVisible());
    placed.placeAtDevicePoint(D3DXVECTOR3(0.0f, 0.0f, -0.1f));
    EXPECT_FALSE(placed.getBubble()->isVisible()) << "behind the camera";
    CEGUI::Window* placedBubble = placed.releaseBubble();
    placedBubble->getParent()->destroyChild(placedBubble);

    // A selected citizen's popup ends; a camera move clears them all.
    QNL::WorkerPopup chosen("z", citizen.get(), 3000, 0, 0);
    QNL::Game::instance().setSelectedObject(citizen->getUID());
    chosen.update(16);
    EXPECT_EQ(chosen.getRemaining(), 0u);
    CEGUI::Window* chosenBubble = chosen.releaseBubble();
    chosenBubble->getParent()->destroyChild(chosenBubble);
    manager()->cameraMoved = true;
    manager()->updateWorkersPopup(16);
    EXPECT_EQ(manager()->getWorkerPopupsCount(), 0u);
    EXPECT_FALSE(manager()->cameraMoved);
}

TEST_F(InGameWindowsTest, theScriptCallThatShowsAPopupGivesItsDescriptionBack) {
    auto citizen = addCitizen(5.0f, 5.0f);
    testsupport::defineMapFrameCallbacks();
    lua_State* L = QNL::GameLuaMachine::getInstance()->getMainState();
    tolua_pushusertype(L, citizen.get(), "Human");
    lua_setglobal(L, "popupCitizen");
    ASSERT_EQ(luaL_dostring(L, "return getWindowManager():addWorkerPopup('hi', popupCitizen, 1000, 0, 0)"), 0)
        << lua_tostring(L, -1);
    EXPECT_STREQ(lua_tostring(L, -1), "hi");
    lua_settop(L, 0);
    luaL_dostring(L, "popupCitizen = nil");
    EXPECT_EQ(manager()->getWorkerPopupsCount(), 1u);
    manager()->cameraMoved = true;
    manager()->updateWorkersPopup(16);
    EXPECT_EQ(manager()->getWorkerPopupsCount(), 0u);
    testsupport::releaseMapFrameCallbacks();
}

} // namespace ingamewindowstest
