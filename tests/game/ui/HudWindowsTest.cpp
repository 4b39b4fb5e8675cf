// The city HUD, the resource limits window, the minimap window and the saved window positions,
// over the shipped layouts.
#include "tests/game/ui/MenuTestSupport.h"
#include "tests/support/InGameFrameSupport.h"

#include <engine/core/StringUtils.h>
#include <engine/scene/Camera.h>
#include <game/actions/ActionManager.h>
#include <game/buildings/Building.h>
#include <game/config/BuildingConfig.h>
#include <game/config/GameInfo.h>
#include <game/config/ResourceConfig.h>
#include <game/frame/EventSystem.h>
#include <game/frame/FrameJobs.h>
#include <game/frame/FrameStart.h>
#include <game/frame/GameFlow.h>
#include <game/frame/UpdateUI.h>
#include <game/input/CameraBase.h>
#include <game/input/CameraCity.h>
#include <game/input/CameraManager.h>
#include <game/map/GameMap.h>
#include <game/script/ShareToScripts.h>
#include <game/ui/WindowAutosave.h>
#include <game/ui/WindowBuildingText.h>
#include <game/ui/WindowCity.h>
#include <game/ui/WindowGame.h>
#include <game/ui/WindowLimits.h>
#include <game/ui/WindowLogs.h>
#include <game/ui/WindowMiniMap.h>
#include <game/world/GameTime.h>

#include <CEGUI/RenderedString.h>
#include <CEGUI/String.h>
#include <CEGUI/System.h>
#include <CEGUI/widgets/Editbox.h>
#include <CEGUI/widgets/FrameWindow.h>
#include <CEGUI/widgets/ItemEntry.h>
#include <CEGUI/widgets/ItemListbox.h>
#include <CEGUI/widgets/Spinner.h>
#include <CEGUI/widgets/ToggleButton.h>
#include <CEGUI/widgets/Tooltip.h>
#include <pugixml.hpp>

#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace guitest;
using menutest::MenuTest;
using QNL::WindowCity;
using QNL::WindowLimits;
using QNL::WindowManager;
using QNL::WindowMiniMap;

namespace hudwindowstest {

// The HUD windows with two resources of their own configuration, a forced weather and a
// clean game record; all of it goes back with the test.
class HudTest : public MenuTest {
protected:
    void SetUp() override {
        // The limits window binds the categories known when the windows are made.
        QNL::Game::instance().getGameInfo().categoryLimits = {
            {"equipment", 500}, {"food", 5000}, {"materials", 3000}};
        MenuTest::SetUp();
        // The in-game menu would hold the mouse.
        menuWindow()->getRoot()->hide();
        QNL::GameConfig* config = QNL::GameConfig::getInstance();
        savedResources = config->resourceCfgs;
        for (const auto& [name, category, sequence] :
             {std::tuple<const char*, const char*, int32_t>{"logs", "materials", 1},
              {"berries", "food", 20}}) {
            QNL::ResourceConfig& resource = resources[name];
            resource.name = name;
            resource.visibleName = std::string("@res_") + name + "@";
            resource.icon = std::string("res_") + name;
            resource.limitCategory = category;
            resource.sequence = sequence;
        }
        config->resourceCfgs = &resources;
        QNL::GameTime* clock = QNL::GameTime::getInstance();
        savedWeather = clock->scriptWeather;
        savedTemperature = clock->scriptTemperature;
        savedRainFall = clock->scriptRainFall;
        clock->scriptWeather = true;
        clock->scriptTemperature = 5.0f;
        clock->scriptRainFall = 0;
        savedCelsius = QNL::temperatureCelsius;
        QNL::temperatureCelsius = true;
        QNL::GameInfo& info = QNL::Game::instance().getGameInfo();
        QNL::StartGameInfo start;
        start.cityName = "Dörfli";
        info.setStartGameInfo(start);
    }
    void TearDown() override {
        QNL::GameInfo& info = QNL::Game::instance().getGameInfo();
        info.categoryLimits.clear();
        info.storedAmounts.clear();
        info.blockedResources.clear();
        QNL::temperatureCelsius = savedCelsius;
        QNL::GameTime* clock = QNL::GameTime::getInstance();
        clock->scriptWeather = savedWeather;
        clock->scriptTemperature = savedTemperature;
        clock->scriptRainFall = savedRainFall;
        QNL::GameConfig::getInstance()->resourceCfgs = savedResources;
        MenuTest::TearDown();
    }

    WindowManager* manager() { return WindowManager::getInstance(); }
    // The layers' visibility, to give back after applying saved window states hid them.
    std::vector<std::pair<CEGUI::Window*, bool>> layerStates() {
        std::vector<std::pair<CEGUI::Window*, bool>> layers;
        for (const std::string& name : GUI::Manager::layerNames())
            layers.emplace_back(layer(name), layer(name)->isVisible());
        return layers;
    }
    static void restoreLayers(const std::vector<std::pair<CEGUI::Window*, bool>>& layers) {
        for (const auto& [window, visible] : layers)
            window->setVisible(visible);
    }
    WindowCity* city() { return manager()->getCityWindow(); }
    CEGUI::Window* cityChild(const char* name) { return city()->getRoot()->getChildRecursive(name); }

    QNL::ResourceCfgs resources;
    QNL::ResourceCfgs* savedResources = nullptr;
    bool savedWeather = false;
    float savedTemperature = 0.0f;
    int32_t savedRainFall = 0;
    bool savedCelsius = true;
};

TEST(HudTexts, theThermometerWeatherAndBarFollowTheWholeCelsiusTemperature) {
    struct Case {
        int32_t celsius;
        bool showCelsius;
        const char* text;
    };
    for (const Case& c : {Case{0, true, "+0"}, Case{-1, true, "-1"}, Case{25, true, "+25"},
                          Case{-1, false, "+30"}, Case{-20, false, "-4"}, Case{0, false, "+32"}})
        EXPECT_EQ(WindowCity::thermometerText(c.celsius, c.showCelsius), c.text)
            << c.celsius << c.showCelsius;
    EXPECT_FLOAT_EQ(WindowCity::thermometerProgress(-40), 0.0f);
    EXPECT_FLOAT_EQ(WindowCity::thermometerProgress(0), 0.5f);
    EXPECT_GT(WindowCity::thermometerProgress(41), 1.0f);
    EXPECT_STREQ(WindowCity::weatherImage(0, -10), "GameSkin1/iconSun");
    EXPECT_STREQ(WindowCity::weatherImage(3, 0), "GameSkin1/iconRain");
    EXPECT_STREQ(WindowCity::weatherImage(3, -1), "GameSkin1/iconSnow1");
}

// Typed text comes one UTF-16 unit at a time, pasted text may hold any value: what an edit
// box holds always converts to UTF-8.
TEST(EditText, pairsJoinAndUnitsThatAreNoCharacterBecomeTheReplacement) {
    const struct {
        std::vector<CEGUI::utf32> units;
        std::wstring text;
    } cases[] = {
        {{'a', 0xE4}, L"a\u00e4"},
        {{0xD83D, 0xDE00}, L"\U0001F600"},
        {{0x1F600}, L"\U0001F600"},
        {{0xD800, 'a'}, L"\uFFFDa"},
        {{'a', 0xD83D}, L"a\uFFFD"},
        {{0xDC00, 0xD800}, L"\uFFFD\uFFFD"},
        {{0x110000, 0x1FFFFF}, L"\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        CEGUI::String text;
        for (CEGUI::utf32 unit : c.units)
            text += unit;
        EXPECT_EQ(QNL::fromEditText(text), c.text) << text.c_str();
    }
}

TEST_F(HudTest, aCityNameTypedOrPastedWithUnitsThatAreNoCharacterIsKeptInUtf8) {
    ASSERT_NE(city(), nullptr);
    CEGUI::Window* edit = cityChild("edit_box");
    ASSERT_NE(edit, nullptr);
    const std::string savedName = QNL::Game::instance().getGameInfo().startGameInfo.cityName;
    CEGUI::String text("Ash");
    text += static_cast<CEGUI::utf32>(0xD83D);
    text += static_cast<CEGUI::utf32>(0xDE00);
    text += static_cast<CEGUI::utf32>(0xDC00);
    edit->setText(text);
    edit->show();
    CEGUI::WindowEventArgs args(edit);
    edit->fireEvent(CEGUI::Editbox::EventTextAccepted, args, CEGUI::Editbox::EventNamespace);
    EXPECT_EQ(QNL::Game::instance().getGameInfo().startGameInfo.cityName, "Ash\xF0\x9F\x98\x80\xEF\xBF\xBD");
    EXPECT_FALSE(edit->isVisible());
    QNL::Game::instance().getGameInfo().startGameInfo.cityName = savedName;
}

// A placing tool's four help lines stand at the left edge, centred on the screen's height: on
// the smallest screen (720 pixels high) the city panel ends above them, and its three rows of
// resources and its buttons keep their room.
TEST_F(HudTest, theCityPanelEndsAboveAPlacingToolsHelpLines) {
    ASSERT_NE(city(), nullptr);
    city()->getRoot()->show();
    manager()->createHelpFrame(4);
    const CEGUI::Rectf panel = city()->getRoot()->getUnclippedOuterRect().get();
    for (CEGUI::Window* frame : manager()->getHelpFrames()) {
        const CEGUI::Rectf line = frame->getUnclippedOuterRect().get();
        EXPECT_LE(panel.bottom(), line.top()) << "a help line at " << line.top();
    }
    const CEGUI::Rectf inventory = cityChild("inventory")->getUnclippedInnerRect().get();
    EXPECT_GE(inventory.getHeight(), 3 * 40.0f);
    EXPECT_LE(inventory.bottom(), cityChild("btn_professions")->getUnclippedOuterRect().get().top());
    EXPECT_LE(cityChild("calendar")->getUnclippedOuterRect().get().bottom(),
              cityChild("people")->getUnclippedOuterRect().get().top());
    manager()->createHelpFrame(0);
}

// Two quick presses on the title, a double click, open the name's editor over a panel that
// stays open: the title bar's own double click would fold the panel and the editor with it.
TEST_F(HudTest, twoQuickPressesOnTheTitleOpenTheNameEditorAndLeaveThePanelOpen) {
    ASSERT_NE(city(), nullptr);
    ASSERT_EQ(context().getMouseButtonMultiClickTimeout(), CEGUI::GUIContext::DefaultMouseButtonMultiClickTimeout);
    auto* panel = static_cast<CEGUI::FrameWindow*>(city()->getRoot());
    panel->show();
    CEGUI::Window* title = panel->getChild("__auto_titlebar__");
    CEGUI::Window* edit = cityChild("edit_box");
    ASSERT_FALSE(edit->isVisible());
    const CEGUI::Rectf area = title->getUnclippedOuterRect().get();
    // A press elsewhere first: no press of an earlier test counts with the next ones.
    context().injectMousePosition(area.left() + 40.0f, area.bottom() + 60.0f);
    ASSERT_NE(context().getWindowContainingMouse(), title);
    context().injectMouseButtonDown(CEGUI::LeftButton);
    context().injectMouseButtonUp(CEGUI::LeftButton);
    context().injectMousePosition(area.left() + 40.0f, (area.top() + area.bottom()) / 2.0f);
    ASSERT_EQ(context().getWindowContainingMouse(), title);
    for (int press = 0; press < 2; ++press) {
        context().injectMouseButtonDown(CEGUI::LeftButton);
        context().injectMouseButtonUp(CEGUI::LeftButton);
    }
    EXPECT_TRUE(edit->isVisible());
    EXPECT_TRUE(edit->isActive());
    EXPECT_FALSE(panel->isRolledup());
    EXPECT_GT(edit->getUnclippedOuterRect().get().getWidth(), 0.0f);
    edit->hide();
}

// A settlement named with markup: the panel's title shows the name as typed, the tag's text
// included, where reading the tag would colour the title and show only the rest.
TEST_F(HudTest, theCityPanelsTitleShowsAMarkupNameAsItIsTyped) {
    ASSERT_NE(city(), nullptr);
    QNL::StartGameInfo& start = QNL::Game::instance().getGameInfo().startGameInfo;
    const std::string savedName = start.cityName;
    const auto titleWidth = [&](const std::string& name) {
        start.cityName = name;
        city()->update(QNL::WindowCity::refreshPeriodMs);
        CEGUI::Window* title = city()->getRoot()->getChild("__auto_titlebar__");
        return title->getRenderedString().getHorizontalExtent(title);
    };
    const float plain = titleWidth("Moor");
    const float marked = titleWidth("[colour='FFFF0000']Moor");
    EXPECT_EQ(QNL::fromGuiString(city()->getRoot()->getText()), L"\\[colour='FFFF0000']Moor ( 0 )");
    EXPECT_GT(marked, plain + 50.0f) << "the tag's text is shown";
    start.cityName = savedName;
}

TEST_F(HudTest, theCityPanelRefreshesAtMostEvery200MillisecondsWithItsTexts) {
    ASSERT_NE(city(), nullptr);
    EXPECT_EQ(manager()->getFixedWindow("WindowCity"), city()->getRoot());
    QNL::GameTime* clock = QNL::GameTime::getInstance();
    clock->scriptTemperature = -0.5f;
    clock->scriptRainFall = 2;

    // A new panel refreshes on its first update.
    city()->update(16);
    EXPECT_EQ(cityChild("thermometer")->getText(), "-1");
    EXPECT_EQ(cityChild("weather_img")->getProperty("Image"), "GameSkin1/iconSnow1");
    EXPECT_FLOAT_EQ(CEGUI::PropertyHelper<float>::fromString(
                        cityChild("ProgressBarThermometer")->getProperty("CurrentProgress")),
                    39.0f * 0.0125f);
    EXPECT_EQ(cityChild("year")->getText(), "1");
    EXPECT_EQ(cityChild("season")->getText(), translated(L"@spring@"));
    EXPECT_EQ(cityChild("season")->getUserString("cacheData"), "@spring@");
    EXPECT_EQ(QNL::fromGuiString(city()->getRoot()->getText()), L"Dörfli ( 0 )");
    EXPECT_EQ(cityChild("adults")->getText(), "0");

    // The texts stay for 200 ms of frames, then change with the next refresh.
    clock->scriptTemperature = 12.0f;
    clock->scriptRainFall = 0;
    cityChild("season")->setText("kept");
    for (uint32_t step : {100u, 99u}) {
        city()->update(step);
        EXPECT_EQ(cityChild("thermometer")->getText(), "-1");
    }
    city()->update(1);
    EXPECT_EQ(cityChild("thermometer")->getText(), "+12");
    EXPECT_EQ(cityChild("weather_img")->getProperty("Image"), "GameSkin1/iconSun");
    // The same season is not written again.
    EXPECT_EQ(cityChild("season")->getText(), "kept");
    EXPECT_EQ(city()->getRefreshCountdown(), WindowCity::refreshPeriodMs);
    // A long frame refreshes once, at once.
    QNL::temperatureCelsius = false;
    city()->update(5000);
    EXPECT_EQ(cityChild("thermometer")->getText(), "+53");
}

// A script's temperature that is no number or is huge shows a bounded whole degree; the
// plain conversion of such a value is undefined.
TEST_F(HudTest, aScriptTemperatureThatIsNoNumberOrHugeShowsABoundedWholeDegree) {
    ASSERT_NE(city(), nullptr);
    QNL::GameTime* clock = QNL::GameTime::getInstance();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float temperature;
        int32_t whole;
        const char* celsius;
        const char* fahrenheit;
    } cases[] = {
        {-0.5f, -1, "-1", "+30"},
        {std::numeric_limits<float>::quiet_NaN(), 0, "+0", "+32"},
        {inf, 1000, "+1000", "+1832"},
        {-inf, -1000, "-1000", "-1768"},
        {3e9f, 1000, "+1000", "+1832"},
        {-1e30f, -1000, "-1000", "-1768"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.temperature);
        EXPECT_EQ(WindowCity::wholeCelsius(c.temperature), c.whole);
        clock->scriptTemperature = c.temperature;
        for (const bool celsius : {true, false}) {
            QNL::temperatureCelsius = celsius;
            city()->update(5000);
            EXPECT_EQ(cityChild("thermometer")->getText(), celsius ? c.celsius : c.fahrenheit);
        }
    }
}

// The window manager's per-frame update drives the HUD windows while a level is played: the
// city panel shows the settlement without a call of its own; at the menu it waits.
TEST_F(HudTest, theWindowManagersFrameUpdateRefreshesTheCityPanelWhileALevelIsPlayed) {
    ASSERT_NE(city(), nullptr);
    const int state = QNL::getGameState();
    QNL::setGameState(QNL::GAME_STATE_MENU);
    manager()->update();
    EXPECT_NE(QNL::fromGuiString(city()->getRoot()->getText()), L"Dörfli ( 0 )");
    QNL::setGameState(QNL::GAME_STATE_GAME);
    manager()->update();
    QNL::setGameState(state);
    EXPECT_EQ(QNL::fromGuiString(city()->getRoot()->getText()), L"Dörfli ( 0 )");
    EXPECT_EQ(cityChild("year")->getText(), "1");
}

// The buttons at the foot of the city panel are the player's only way to the professions and
// limits windows: a left click shows the window in front, the next hides it; another button
// changes nothing.
TEST_F(HudTest, theCityPanelsButtonsOpenAndCloseTheProfessionsAndLimitsWindows) {
    city()->getRoot()->show();
    for (const auto& [button, window] : {std::pair<const char*, const char*>{"btn_professions", "WindowProfessions"},
                                         {"btn_limits", "WindowLimits"}}) {
        SCOPED_TRACE(button);
        CEGUI::Window* shown = manager()->getFixedWindow(window);
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(cityChild(button), nullptr);
        shown->hide();
        clickOn(cityChild(button), CEGUI::RightButton);
        EXPECT_FALSE(shown->isVisible());
        clickOn(cityChild(button));
        EXPECT_TRUE(shown->isEffectiveVisible());
        EXPECT_TRUE(shown->isActive());
        // The window opened over the panel may cover the button: the panel comes first again.
        city()->getRoot()->activate();
        clickOn(cityChild(button));
        EXPECT_FALSE(shown->isVisible());
    }
}

// The limits window shows each category's row whole: its picture, spinner and stock lie in
// the window's client area, below the title bar and above the frame's foot.
TEST_F(HudTest, theLimitsWindowShowsEveryRowWhole) {
    CEGUI::Window* limits = manager()->getFixedWindow("WindowLimits");
    ASSERT_NE(limits, nullptr);
    limits->show();
    const CEGUI::Rectf client = limits->getUnclippedInnerRect().get();
    for (const char* category : {"food", "materials", "equipment"})
        for (const char* part : {"_img", "_spinner", "_count"}) {
            const std::string name = std::string(category) + part;
            CEGUI::Window* child = limits->getChildRecursive(name);
            ASSERT_NE(child, nullptr) << name;
            const CEGUI::Rectf area = child->getUnclippedOuterRect().get();
            EXPECT_GE(area.top(), client.top()) << name;
            EXPECT_LE(area.bottom(), client.bottom()) << name << " is cut off";
        }
}

// Each close button lies in its title bar, over which it must take the click.
// Every count's name fits before its number in each shipped language.
TEST_F(HudTest, theCityPanelsCountNamesFitBeforeTheirNumbersInEveryLanguage) {
    const std::pair<const char*, const wchar_t*> labels[] = {
        {"childrens_label", L"@city_children@"}, {"students_label", L"@city_students@"},
        {"adults_label", L"@city_adults@"},      {"bed_label", L"@city_beds@"},
        {"work_label", L"@city_jobs@"},          {"lazy_label", L"@city_idle@"},
        {"hunger_label", L"@city_hungry@"}};
    for (const char* locale : {"en", "de"}) {
        QNL::LanguageManager* language = QNL::LanguageManager::getInstance();
        language->locale = locale;
        language->loadAll();
        for (const auto& [name, key] : labels) {
            CEGUI::Window* label = cityChild(name);
            ASSERT_TRUE(label && label->getFont()) << name;
            const std::wstring text = language->localize(key);
            ASSERT_NE(text, key) << locale << " " << name;
            EXPECT_LE(label->getFont()->getTextExtent(QNL::toGuiString(text)), label->getPixelSize().d_width)
                << locale << " " << name << " " << QNL::toGuiString(text).c_str();
        }
    }
}

TEST_F(HudTest, theCloseButtonsOfTheCityPanelAndOfTheWindowsItOpensHideThem) {
    for (const char* name : {"WindowCity", "WindowProfessions", "WindowLimits", "WindowMiniMap"}) {
        SCOPED_TRACE(name);
        CEGUI::Window* window = manager()->getFixedWindow(name);
        ASSERT_NE(window, nullptr);
        window->show();
        window->activate();
        CEGUI::Window* close = window->getChildRecursive("__auto_close__");
        // The minimap's lies in the title bar itself, off its map.
        if (std::string(name) == "WindowMiniMap") {
            const CEGUI::Rectf button = close->getUnclippedOuterRect().get();
            const CEGUI::Rectf map = window->getChildRecursive("mapImage")->getUnclippedOuterRect().get();
            EXPECT_LE(button.bottom(), map.top());
        }
        clickOn(close);
        EXPECT_FALSE(window->isVisible());
    }
}

// A window brought to the front tells the game its root's name (game event 3).
TEST_F(HudTest, anActivatedWindowPostsItsNameAsGameEvent3) {
    CEGUI::Window* root = city()->getRoot();
    root->show();
    root->deactivate();
    QNL::EventSystem::getInstance()->takeAll();
    root->activate();
    const std::deque<QNL::GameEvent> events = QNL::EventSystem::getInstance()->takeAll();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().id, 3);
    EXPECT_EQ(events.front().text, std::string(root->getName().c_str()));
    root->deactivate();
    EXPECT_TRUE(QNL::EventSystem::getInstance()->takeAll().empty()) << "no event on deactivation";
}

// The base's item grid: as many columns of the item's width as the list is wide, one row when
// asked, and large amounts in thousands.
TEST_F(HudTest, theItemGridFillsTheListsWidthAndShortensLargeAmounts) {
    CEGUI::Window* list = city()->get("inventory");
    ASSERT_NE(list, nullptr);
    list->setSize(CEGUI::USize(CEGUI::UDim(0, 100), CEGUI::UDim(0, 200)));
    const auto at = [&](unsigned i) {
        const CEGUI::UVector2 p = city()->getItem(i, "inventory")->getPosition();
        return std::make_pair(p.d_x.d_offset, p.d_y.d_offset);
    };
    city()->setItemCount(0, "inventory");
    city()->setItemCount(3, "inventory");
    ASSERT_EQ(city()->getItemCount("inventory"), 3u);
    const float w = city()->getItem(0, "inventory")->getSize().d_width.d_offset;
    const float h = city()->getItem(0, "inventory")->getSize().d_height.d_offset;
    ASSERT_GT(w, 0.0f);
    const unsigned columns = static_cast<unsigned>(100.0f / w);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(at(i), std::make_pair(static_cast<float>(i % columns) * w, static_cast<float>(i / columns) * h)) << i;
    city()->setItemCount(0, "inventory");
    city()->setItemCount(4, "inventory", true);
    EXPECT_EQ(at(3), std::make_pair(3.0f * w, 0.0f)) << "one row";
    const std::pair<unsigned, const char*> amounts[] = {{9998, "9998"}, {9999, "9k"}, {12345, "12k"}, {1000000, "1000k"}};
    for (const auto& [amount, text] : amounts) {
        city()->setItemAmount(0, amount, "inventory");
        EXPECT_EQ(city()->getItem(0, "inventory")->getProperty("ItemCount"), text) << amount;
    }
    EXPECT_EQ(city()->getItemCount("no such list"), 0u);
    city()->setItemCount(0, "inventory");
}

TEST_F(HudTest, aDoubleClickOnAResourceTogglesItsLockAndARecountRebuildsTheGrid) {
    QNL::GameInfo& info = QNL::Game::instance().getGameInfo();
    info.storedAmounts = {{"berries", 7}, {"logs", 3}};
    info.blockedResources["logs"] = true;
    city()->getRoot()->show();
    city()->update(0);
    ASSERT_EQ(city()->getInventoryItemCount(), 2u);
    EXPECT_FALSE(city()->isInventoryDirty());
    // In the configured order, named after their resources, with the blocked look read back.
    CEGUI::Window* logs = city()->getInventoryItem(0);
    CEGUI::Window* berries = city()->getInventoryItem(1);
    EXPECT_EQ(logs->getName(), "logs");
    EXPECT_EQ(logs->getProperty("ItemCount"), "3");
    EXPECT_EQ(logs->getProperty("NormalImage"), "GameSkin1/res_logs");
    EXPECT_EQ(logs->getProperty("LockImage"), "GameSkin1/iconLock");
    EXPECT_EQ(logs->getProperty("NormalIconColour"), "B4B4B4B4");
    EXPECT_EQ(berries->getUserString("res"), "berries");
    EXPECT_EQ(berries->getProperty("ItemCount"), "7");
    EXPECT_EQ(berries->getProperty("NormalIconColour"), "F0F0F0F0");

    for (bool blocked : {true, false}) {
        SCOPED_TRACE(blocked);
        const CEGUI::Rectf area = berries->getUnclippedOuterRect().get();
        context().injectMousePosition((area.left() + area.right()) / 2.0f,
                                      (area.top() + area.bottom()) / 2.0f);
        ASSERT_EQ(context().getWindowContainingMouse(), berries);
        context().injectMouseButtonDoubleClick(CEGUI::LeftButton);
        EXPECT_EQ(info.isResourceBlocked("berries"), blocked);
        EXPECT_EQ(berries->getProperty("NormalIconColour"), blocked ? "B4B4B4B4" : "F0F0F0F0");
        EXPECT_EQ(berries->getProperty("LockImage"), blocked ? "GameSkin1/iconLock" : "");
    }

    // Amounts are written only after a recount; a new kind rebuilds the grid.
    info.storedAmounts = {{"berries", 9}, {"logs", 3}};
    city()->update(WindowCity::refreshPeriodMs);
    EXPECT_EQ(city()->getInventoryItem(1)->getProperty("ItemCount"), "7");
    resources["apples"] = resources["berries"];
    resources["apples"].name = "apples";
    resources["apples"].sequence = 21;
    info.storedAmounts["apples"] = 0;
    manager()->notifyResourcesCounted();
    city()->update(WindowCity::refreshPeriodMs);
    ASSERT_EQ(city()->getInventoryItemCount(), 3u);
    EXPECT_EQ(city()->getInventoryItem(1)->getProperty("ItemCount"), "9");
    EXPECT_EQ(city()->getInventoryItem(2)->getName(), "apples");
    EXPECT_EQ(city()->getInventoryItem(0)->getProperty("LockImage"), "GameSkin1/iconLock");

    // A level start rebuilds the grid even when the number of kinds stays.
    resources["wheat"] = resources["logs"];
    resources["wheat"].name = "wheat";
    resources["wheat"].sequence = 9;
    info.storedAmounts = {{"apples", 1}, {"berries", 2}, {"wheat", 4}};
    manager()->showGameWindows();
    EXPECT_EQ(city()->getInventoryItem(0)->getName(), "wheat");
    EXPECT_EQ(city()->getInventoryItem(0)->getProperty("ItemCount"), "4");
    EXPECT_EQ(city()->getInventoryItem(0)->getProperty("LockImage"), "");
}

TEST_F(HudTest, bedsAndJobsCountBuiltHousesAndWorkplacesAndEveryBuildingSite) {
    QNL::BuildingConfig house, workshop;
    house.type = 9;
    house.workersMax = 4;
    house.buildersMax = 3;
    workshop.type = 1;
    workshop.typeFlags = 1;
    workshop.workersMax = 2;
    struct Case {
        const QNL::BuildingConfig* config;
        unsigned state;
        uint32_t workers;
    };
    // A built house gives beds only; a house being built gives its builders' jobs.
    const Case cases[] = {{&house, QNL::BUILDING_BUILT, 4},
                          {&house, QNL::BUILDING_CONSTRUCTION, 3},
                          {&workshop, QNL::BUILDING_BUILT, 2}};
    std::vector<std::shared_ptr<QNL::Building>> buildings;
    for (const Case& c : cases) {
        auto building = std::make_shared<QNL::Building>(c.config);
        building->setCurrentState(c.state);
        building->setMaxWorkerCount(c.workers);
        ASSERT_EQ(building->getMaxWorkerCount(), c.workers);
        QNL::GameMap::getInstance()->addBuilding(building);
        buildings.push_back(building);
    }
    city()->update(0);
    EXPECT_EQ(cityChild("bed")->getText(), "4");
    EXPECT_EQ(cityChild("work")->getText(), "5");
    for (const auto& building : buildings)
        QNL::GameMap::getInstance()->removeBuilding(building.get());
}

TEST_F(HudTest, theLimitsWindowSetsTheLimitsTheGameComparesWithTheStock) {
    WindowLimits* limits = manager()->getLimitsWindow();
    ASSERT_NE(limits, nullptr);
    ASSERT_EQ(limits->getCategories().size(), 3u);
    auto* food = static_cast<CEGUI::Spinner*>(limits->getCategories().at("food").spinner);
    EXPECT_EQ(food->getText(), "5000");
    QNL::GameInfo& info = QNL::Game::instance().getGameInfo();
    info.storedAmounts = {{"berries", 30}, {"logs", 3}};
    QNL::Game& game = QNL::Game::instance();

    struct Case {
        double value;
        uint32_t limit;
        bool reached;
    };
    for (const Case& c : {Case{12.7, 12, true}, Case{30.0, 30, true}, Case{31.0, 31, false},
                          Case{123456789.0, WindowLimits::maxLimit, false}}) {
        SCOPED_TRACE(c.value);
        food->setCurrentValue(c.value);
        EXPECT_EQ(info.getCategoryLimit("food"), c.limit);
        EXPECT_EQ(game.isResourceLimitReached("berries"), c.reached);
    }
    // Typed text goes through the spinner's value too.
    food->setText("123456789");
    EXPECT_EQ(info.getCategoryLimit("food"), WindowLimits::maxLimit);

    // A limit set elsewhere shows on the next visible frame, with the stored total.
    info.setCategoryLimit("food", 30);
    limits->update();
    EXPECT_NE(food->getText(), "30");
    limits->getRoot()->show();
    limits->update();
    EXPECT_EQ(food->getText(), "30");
    EXPECT_EQ(limits->getCategories().at("food").count->getText(), "30");
    EXPECT_EQ(limits->getCategories().at("materials").count->getText(), "3");
    // Text being typed is left alone.
    for (const char* typed : {""}) {
        food->getChild("__auto_editbox__")->setText(typed);
        limits->update();
        EXPECT_EQ(food->getChild("__auto_editbox__")->getText(), typed);
    }
}

TEST(MiniMapPlaces, iconsAndClicksMapBetweenThePictureAndTheMap) {
    const D3DXVECTOR2 icon = WindowMiniMap::iconPlace(512.0f, 256.0f, 1024);
    EXPECT_FLOAT_EQ(icon.x, 58.5f);
    EXPECT_FLOAT_EQ(icon.y, 90.5f);
    const D3DXVECTOR2 top = WindowMiniMap::pictureToMap(0.0f, 0.0f, 128.0f, 128.0f, 512.0f);
    EXPECT_FLOAT_EQ(top.x, 0.0f);
    EXPECT_FLOAT_EQ(top.y, 512.0f);
    const D3DXVECTOR2 point = WindowMiniMap::pictureToMap(32.0f, 96.0f, 128.0f, 128.0f, 2048.0f);
    EXPECT_FLOAT_EQ(point.x, 512.0f);
    EXPECT_FLOAT_EQ(point.y, 512.0f);
}

// A level of 512 cells and a city camera; both go with the test.
class MiniMapTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        madeMap = !QNL::GameMap::hasInstance();
        QNL::GameMap::getInstance()->createLandscape(512, 1u, 0);
        QNL::Game::instance().getGameInfo().startGameInfo.landSize = 512;
        madeCamera = !QNL::CameraManager::getInstance()->getCamera();
        if (madeCamera)
            QNL::CameraManager::getInstance()->reset();
    }
    void TearDown() override {
        if (madeCamera)
            QNL::CameraManager::getInstance()->camera.reset();
        QNL::GameMap::getInstance()->releaseLandscape();
        if (madeMap)
            QNL::GameMap::destroyInstance();
        HudTest::TearDown();
    }
    WindowMiniMap* miniMap() { return manager()->getMiniMapWindow(); }
    bool madeMap = false;
    bool madeCamera = false;
};

TEST_F(MiniMapTest, aLeftClickOnThePictureMovesTheCameraThere) {
    ASSERT_NE(miniMap(), nullptr);
    miniMap()->getRoot()->show();
    CEGUI::Window* picture = miniMap()->getRoot()->getChildRecursive("mapImage");
    const QNL::CameraBase* camera = QNL::CameraManager::getInstance()->getCamera();
    const float startX = camera->posX, startZ = camera->posZ;
    // A right click does nothing.
    clickOn(picture, CEGUI::RightButton);
    EXPECT_EQ(camera->posX, startX);
    EXPECT_EQ(camera->posZ, startZ);
    // The picture's point a quarter across and a quarter down is map (128, 384).
    const CEGUI::Rectf area = picture->getUnclippedOuterRect().get();
    context().injectMousePosition(area.left() + 32.0f, area.top() + 32.0f);
    ASSERT_EQ(context().getWindowContainingMouse(), picture);
    context().injectMouseButtonClick(CEGUI::LeftButton);
    EXPECT_NEAR(camera->posX, 128.0f, 1.0f);
    EXPECT_NEAR(camera->posZ, 384.0f, 1.0f);
}

// A press right after a click at the same place, within the GUI's double-click time, is a
// press all the same: the drag it begins moves the camera along.
TEST_F(MiniMapTest, aDragBegunRightAfterAClickOnThePictureMovesTheCamera) {
    ASSERT_EQ(context().getMouseButtonMultiClickTimeout(), CEGUI::GUIContext::DefaultMouseButtonMultiClickTimeout);
    miniMap()->getRoot()->show();
    CEGUI::Window* picture = miniMap()->getRoot()->getChildRecursive("mapImage");
    const CEGUI::Rectf area = picture->getUnclippedOuterRect().get();
    // A press elsewhere first: no press of an earlier test counts with the next ones.
    context().injectMousePosition(area.left() - 40.0f, area.top() - 40.0f);
    context().injectMouseButtonDown(CEGUI::LeftButton);
    context().injectMouseButtonUp(CEGUI::LeftButton);
    context().injectMousePosition(area.left() + 32.0f, area.top() + 32.0f);
    ASSERT_EQ(context().getWindowContainingMouse(), picture);
    context().injectMouseButtonDown(CEGUI::LeftButton);
    context().injectMouseButtonUp(CEGUI::LeftButton);
    const QNL::CameraBase* camera = QNL::CameraManager::getInstance()->getCamera();
    EXPECT_NEAR(camera->posX, 128.0f, 1.0f);
    EXPECT_NEAR(camera->posZ, 384.0f, 1.0f);
    context().injectMouseButtonDown(CEGUI::LeftButton);
    context().injectMousePosition(area.left() + 96.0f, area.top() + 96.0f);
    EXPECT_NEAR(camera->posX, 384.0f, 1.0f);
    EXPECT_NEAR(camera->posZ, 128.0f, 1.0f);
    context().injectMouseButtonUp(CEGUI::LeftButton);
}

TEST_F(MiniMapTest, theCrosshairFollowsTheViewWithinTheLand) {
    // The first report stores the view; a move below one picture pixel (4 cells) does not.
    miniMap()->setCameraView(D3DXVECTOR3(100.0f, 30.0f, 200.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f),
                             D3DXVECTOR3(50.0f, 0.0f, 50.0f));
    EXPECT_EQ(miniMap()->getEyePoint().x, 100.0f);
    miniMap()->setCameraView(D3DXVECTOR3(103.0f, 30.0f, 200.0f), D3DXVECTOR3(1.0f, 0.0f, 0.0f),
                             D3DXVECTOR3(500.0f, 0.0f, 500.0f));
    EXPECT_EQ(miniMap()->getEyePoint().x, 100.0f);
    miniMap()->update(16);
    EXPECT_FLOAT_EQ(miniMap()->getVerticalLine()->getXPosition().d_offset, 25.0f);
    EXPECT_FLOAT_EQ(miniMap()->getHorizontalLine()->getYPosition().d_offset, 128.0f - 50.0f);
    miniMap()->setCameraView(D3DXVECTOR3(-50.0f, 30.0f, 900.0f), D3DXVECTOR3(0.0f, 0.0f, 0.0f),
                             D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    miniMap()->update(16);
    EXPECT_FLOAT_EQ(miniMap()->getVerticalLine()->getXPosition().d_offset, 0.0f);
    EXPECT_FLOAT_EQ(miniMap()->getHorizontalLine()->getYPosition().d_offset, 0.0f);
}

// The frame's minimap job hands the window the view of its own frame, though the next frame
// moves the view camera and a mode change deletes the game camera while it may be queued.
TEST_F(MiniMapTest, theFramesJobHandsTheWindowItsFramesViewAfterTheCamerasChanged) {
    auto view = std::make_unique<QNL::Camera>();
    QNL::setFrameView(*view, D3DXVECTOR3(64.0f, 40.0f, 20.0f), D3DXVECTOR3(64.0f, 0.0f, 60.0f), 1280, 720);
    auto city = std::make_unique<QNL::CameraCity>(nullptr);
    city->currCamDist = 25.0f;
    const QNL::MinimapView expected = QNL::minimapViewOf(QNL::copyMinimapCamera(*view, city.get(), false));
    QNL::postMinimapUpdate(*view, city.get(), false);
    QNL::setFrameView(*view, D3DXVECTOR3(0.0f, 5.0f, 0.0f), D3DXVECTOR3(1.0f, 0.0f, 1.0f), 1280, 720);
    city.reset();
    view.reset();
    QNL::waitMinimapUpdate();
    EXPECT_EQ(miniMap()->getEyePoint(), expected.eye);
    D3DXVECTOR3 eye, left, right;
    manager()->getMiniMapView(eye, left, right);
    EXPECT_EQ(eye, expected.eye);
    EXPECT_EQ(left, expected.left);
    EXPECT_EQ(right, expected.right);
    EXPECT_TRUE(manager()->isMiniMapUploadPending()) << "the view moved: the picture is redrawn";
}

TEST_F(MiniMapTest, aBurningBuildingGetsAnIconOnceASecondAndAPressOnItMovesTheCamera) {
    miniMap()->getRoot()->show();
    auto building = std::make_shared<QNL::Building>();
    building->setPos(256.0f, 128.0f);
    QNL::GameMap::getInstance()->addBuilding(building);
    // The first update rebuilds at once: nothing burns yet.
    miniMap()->update(16);
    EXPECT_TRUE(miniMap()->getFireIcons().empty());
    building->setFlag(QNL::BURNING);
    // A stalled frame (0 ms) leaves the countdown; 1000 ms of frames rebuild the icons.
    miniMap()->update(0);
    miniMap()->update(999);
    EXPECT_TRUE(miniMap()->getFireIcons().empty());
    miniMap()->update(1);
    ASSERT_EQ(miniMap()->getFireIcons().size(), 1u);
    CEGUI::Window* icon = miniMap()->getFireIcons()[0];
    EXPECT_TRUE(icon->isVisible());
    EXPECT_FLOAT_EQ(icon->getXPosition().d_offset, 64.0f - 5.5f);
    EXPECT_FLOAT_EQ(icon->getYPosition().d_offset, 96.0f - 5.5f);

    const CEGUI::Rectf area = icon->getUnclippedOuterRect().get();
    context().injectMousePosition((area.left() + area.right()) / 2.0f, (area.top() + area.bottom()) / 2.0f);
    ASSERT_EQ(context().getWindowContainingMouse(), icon);
    context().injectMouseButtonDown(CEGUI::LeftButton);
    const QNL::CameraBase* camera = QNL::CameraManager::getInstance()->getCamera();
    EXPECT_NEAR(camera->posX, 256.0f, 0.01f);
    EXPECT_NEAR(camera->posZ, 128.0f, 0.01f);
    context().injectMouseButtonUp(CEGUI::LeftButton);

    // Put out, the icon is hidden at the next rebuild and kept for reuse.
    building->resetFlag(QNL::BURNING);
    miniMap()->update(1000);
    ASSERT_EQ(miniMap()->getFireIcons().size(), 1u);
    EXPECT_FALSE(icon->isVisible());
    QNL::GameMap::getInstance()->removeBuilding(building.get());
}

// The minimap lies in the screen's bottom right corner: its picture's tooltip turns to the
// left of the mouse or above it and stays on the screen, also after the view shrank or under a
// larger GUI scale, when the GUI's texture is larger than the screen that the GUI lays out.
TEST_F(MiniMapTest, thePicturesTooltipStaysOnTheScreenAfterTheViewShrankOrUnderALargerScale) {
    struct Case {
        int width, height;
        float scale;
    };
    GUI::Manager* gui = GUI::Manager::getInstance();
    CEGUI::Window* picture = miniMap()->getRoot()->getChildRecursive("mapImage");
    picture->setTooltipText("Map code: 4021");
    miniMap()->getRoot()->show();
    for (const Case& c : {Case{1920, 1080, 1.0f}, Case{1280, 720, 1.0f}, Case{1920, 1080, 1.5f}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.scale);
        gui->setViewSize(c.width, c.height);
        gui->setGuiScale(c.scale);
        const CEGUI::Sizef screen = gui->getRootWindow()->getPixelSize();
        const CEGUI::Rectf area = picture->getUnclippedOuterRect().get();
        ASSERT_LE(area.right(), screen.d_width);
        for (const CEGUI::Vector2f& at : {CEGUI::Vector2f(area.right() - 2.0f, area.top() + 2.0f),
                                          CEGUI::Vector2f(area.right() - 2.0f, area.bottom() - 2.0f)}) {
            context().injectMousePosition(area.left() - 40.0f, area.top() - 40.0f);
            gui->injectTimePulse(0.1f);
            context().injectMousePosition(at.d_x, at.d_y);
            gui->injectTimePulse(0.5f);
            CEGUI::Tooltip* tip = context().getDefaultTooltipObject();
            ASSERT_TRUE(tip && tip->isVisible() && tip->getTargetWindow() == picture);
            const CEGUI::Rectf shown = tip->getUnclippedOuterRect().get();
            EXPECT_GE(shown.left(), 0.0f);
            EXPECT_GE(shown.top(), 0.0f);
            EXPECT_LE(shown.right(), screen.d_width) << "at " << at.d_x;
            EXPECT_LE(shown.bottom(), screen.d_height) << "at " << at.d_y;
        }
    }
    gui->setGuiScale(1.0f);
    gui->setViewSize(1280, 720);
    picture->setTooltipText("");
}

TEST_F(HudTest, windowPositionsAreSavedRestoredAndKeptOnScreen) {
    // Applying hides the layers until the next layer update; the test gives them back as found.
    const std::vector<std::pair<CEGUI::Window*, bool>> layers = layerStates();
    CEGUI::Window* cityRoot = manager()->getFixedWindow("WindowCity");
    CEGUI::Window* logs = manager()->getFixedWindow("WindowLogs");
    cityRoot->setPosition(CEGUI::UVector2(CEGUI::UDim(0, 100), CEGUI::UDim(0, 50)));
    cityRoot->show();
    logs->hide();
    pugi::xml_document document;
    pugi::xml_node gamegui = document.append_child("gamegui");
    manager()->saveWindowsPositions(gamegui);
    std::vector<std::string> written;
    for (const pugi::xml_node& child : gamegui.children())
        written.push_back(child.name());
    EXPECT_EQ(written, (std::vector<std::string>{"wprof", "wmap", "wlimits", "wcity", "wlogs"}));
    EXPECT_STREQ(gamegui.child("wlogs").attribute("v").value(), "false");
    EXPECT_STREQ(gamegui.child("wcity").attribute("v").value(), "true");

    // A load keeps the states until the level is ready; then each window is as it was saved.
    cityRoot->setPosition(CEGUI::UVector2(CEGUI::UDim(0, 300), CEGUI::UDim(0, 300)));
    cityRoot->hide();
    logs->show();
    manager()->loadWindowsPositions(gamegui);
    EXPECT_TRUE(manager()->hasPendingWindowStates());
    EXPECT_EQ(cityRoot->getPosition().d_x.d_offset, 300.0f);
    manager()->showGameWindows();
    EXPECT_FALSE(manager()->hasPendingWindowStates());
    EXPECT_EQ(cityRoot->getPosition().d_x.d_offset, 100.0f);
    EXPECT_EQ(cityRoot->getPosition().d_y.d_offset, 50.0f);
    EXPECT_TRUE(cityRoot->isVisible());
    EXPECT_FALSE(logs->isVisible());
    EXPECT_FALSE(layer("city_hud")->isVisible());
    restoreLayers(layers);

    // An empty node leaves every window as it is.
    manager()->loadWindowsPositions(pugi::xml_node());
    EXPECT_FALSE(manager()->hasPendingWindowStates());
}

// A level loaded from a save is made playable with its HUD windows as the save left them (the
// loading screen hid them all, and no new-level showing brings them back) and the city panel
// listing what the level stores.
TEST_F(HudTest, aLoadedLevelShowsTheHudWindowsItsSaveShowed) {
    const std::vector<std::pair<CEGUI::Window*, bool>> layers = layerStates();
    CEGUI::Window* cityRoot = manager()->getFixedWindow("WindowCity");
    CEGUI::Window* logs = manager()->getFixedWindow("WindowLogs");
    cityRoot->show();
    logs->hide();
    pugi::xml_document document;
    pugi::xml_node gamegui = document.append_child("gamegui");
    manager()->saveWindowsPositions(gamegui);
    manager()->loadWindowsPositions(gamegui);
    cityRoot->hide();
    logs->hide();
    // The loaded level stores a resource the panel does not list yet.
    QNL::Game::instance().getGameInfo().storedAmounts = {{"logs", 3}};
    city()->rebuildInventory();
    QNL::Game::instance().getGameInfo().storedAmounts = {{"logs", 3}, {"berries", 5}};
    const size_t listed = city()->getInventoryItemCount();
    // The level script learns that the level was loaded, not made.
    testsupport::defineMapFrameCallbacks();
    QNL::GameLuaMachine* scripts = QNL::GameLuaMachine::getInstance();
    scripts->doString("function GameMap:onCreateLevel(isNew) createdLevel = tostring(isNew) end");
    QNL::Game& game = QNL::Game::instance();
    game.fsm.setCurrentState(QNL::GAME_STATE_LOADING);
    QNL::prepareToGameStart();
    game.fsm.setCurrentState(QNL::GAME_STATE_GAME);
    QNL::prepareToGameStart();
    EXPECT_TRUE(cityRoot->isVisible());
    EXPECT_FALSE(logs->isVisible());
    EXPECT_FALSE(manager()->hasPendingWindowStates());
    EXPECT_EQ(city()->getInventoryItemCount(), listed + 1);
    lua_State* L = scripts->getMainState();
    lua_getglobal(L, "createdLevel");
    EXPECT_STREQ(lua_tostring(L, -1), "false");
    lua_pop(L, 1);
    scripts->doString("createdLevel = nil");
    testsupport::releaseMapFrameCallbacks();
    game.fsm.setCurrentState(QNL::GAME_STATE_MENU);
    QNL::prepareToGameStart();
    restoreLayers(layers);
}

TEST_F(HudTest, aWindowBeyondTheScreenIsPulledBackByItsAlignment) {
    struct Case {
        const char* what;
        CEGUI::HorizontalAlignment horizontal;
        CEGUI::VerticalAlignment vertical;
        float x, y, keptX, keptY;
    };
    // 1280 x 720 pixels, a window of 200 x 100.
    const Case cases[] = {
        {"right edge beyond", CEGUI::HA_LEFT, CEGUI::VA_TOP, 1200, 10, 1080, 10},
        {"top below", CEGUI::HA_LEFT, CEGUI::VA_TOP, 10, 720, 10, 620},
        {"partly off the left and the top", CEGUI::HA_LEFT, CEGUI::VA_TOP, -50, -30, -50, -30},
        {"right-aligned, a screen off", CEGUI::HA_RIGHT, CEGUI::VA_BOTTOM, -1280, -720, -1080, -620},
        {"right-aligned, partly off", CEGUI::HA_RIGHT, CEGUI::VA_BOTTOM, -1200, -700, -1200, -700},
        {"centred, below", CEGUI::HA_CENTRE, CEGUI::VA_CENTRE, 0, 500, 0, 310},
    };
    CEGUI::Window* window = addWidget(
        "DefaultWindow", "kept", "city_hud",
        CEGUI::URect(CEGUI::UDim(0, 0), CEGUI::UDim(0, 0), CEGUI::UDim(0, 200), CEGUI::UDim(0, 100)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window->setHorizontalAlignment(c.horizontal);
        window->setVerticalAlignment(c.vertical);
        window->setPosition(CEGUI::UVector2(CEGUI::UDim(0, c.x), CEGUI::UDim(0, c.y)));
        manager()->keepWindowOnScreen(window);
        EXPECT_EQ(window->getPosition().d_x.d_offset, c.keptX);
        EXPECT_EQ(window->getPosition().d_y.d_offset, c.keptY);
    }

    // A smaller view pulls the HUD windows back in.
    CEGUI::Window* limits = manager()->getFixedWindow("WindowLimits");
    limits->setPosition(CEGUI::UVector2(CEGUI::UDim(0, 1000), CEGUI::UDim(0, 8)));
    // Two help lines shown of three made: laid out again on the new view, still two.
    manager()->createHelpFrame(3);
    manager()->createHelpFrame(2);
    GUI::Manager::getInstance()->setViewSize(800, 600);
    manager()->onResize();
    EXPECT_EQ(limits->getPosition().d_x.d_offset, 800.0f - limits->getPixelSize().d_width);
    const std::vector<CEGUI::Window*>& frames = manager()->getHelpFrames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_TRUE(frames[0]->isVisible());
    EXPECT_TRUE(frames[1]->isVisible());
    EXPECT_FALSE(frames[2]->isVisible());
    const float h = frames[0]->getPixelSize().d_height;
    const float layer = frames[0]->getParent()->getPixelSize().d_height;
    EXPECT_FLOAT_EQ(frames[0]->getPosition().d_y.d_offset, layer / 2.0f - (2.0f * h + 5.0f) / 2.0f);
    manager()->createHelpFrame(0);
}

// A tool that offers a building text card.
class CardTool : public QNL::Action {
public:
    CardTool() : QNL::Action(8) {}
    std::string getName() const override { return "CardTool"; }
    const QNL::ToolCard* toolCard() const override { return &card; }
    QNL::ToolCard card;
};

TEST_F(HudTest, theBuildingTextShowsTheCurrentToolsCardFilledAndGoesWithTheTool) {
    QNL::WindowBuildingText* text = manager()->getBuildingTextWindow();
    ASSERT_NE(text, nullptr);
    CEGUI::Window* root = text->getRoot();
    QNL::BuildingConfig config;
    config.visitorsMax = 4;
    config.actionRadius = 12.5f;
    auto tool = std::make_unique<CardTool>();
    tool->card = QNL::ToolCard{true, "@bld_House@", "%WORKER_COUNT% / %VISITORS_COUNT% / %ACTION_RADIUS% / %WORKER_COUNT%",
                               &config, 3};
    CardTool* current = tool.get();
    QNL::ActionManager& actions = QNL::Game::instance().getActionManager();
    actions.setAction(std::move(tool));
    QNL::showBuildingText(*manager());
    EXPECT_TRUE(root->isVisible());
    EXPECT_EQ(std::string(root->getChild("Title_lbl")->getText().c_str()), translated(L"@bld_House@"));
    EXPECT_EQ(std::string(root->getChild("Stats_lbl")->getText().c_str()), "3 / 4 / 12.5 / %WORKER_COUNT%");
    // A new worker count is shown; without a configuration the visitors and the radius are 0.
    current->card.workers = 1;
    current->card.config = nullptr;
    QNL::showBuildingText(*manager());
    EXPECT_EQ(std::string(root->getChild("Stats_lbl")->getText().c_str()), "1 / 0 / 0 / %WORKER_COUNT%");
    // A hidden card, then no tool: the panel goes.
    current->card.shown = false;
    QNL::showBuildingText(*manager());
    EXPECT_FALSE(root->isVisible());
    current->card.shown = true;
    QNL::showBuildingText(*manager());
    EXPECT_TRUE(root->isVisible());
    actions.resetAction();
    QNL::showBuildingText(*manager());
    EXPECT_FALSE(root->isVisible());
    QNL::EventSystem::getInstance()->takeAll();
}

TEST_F(HudTest, theSavingNoticeIsTitledByItsKindAndTurnsItsIconOnlyWhileShown) {
    QNL::WindowAutosave* notice = manager()->getAutosaveWindow();
    ASSERT_NE(notice, nullptr);
    CEGUI::Window* root = notice->getRoot();
    EXPECT_EQ(manager()->getFixedWindow("WindowAutosave"), root);
    for (const bool autosave : {false, true}) {
        notice->show(autosave);
        EXPECT_TRUE(root->isVisible());
        EXPECT_FALSE(root->getModalState());
        EXPECT_EQ(std::string(root->getChild("Title")->getText().c_str()),
                  translated(autosave ? L"@autosave@" : L"@save@"));
        EXPECT_TRUE(notice->getSpin()->isRunning());
        // The step right after the start is skipped.
        CEGUI::System::getSingleton().injectTimePulse(0.5f);
        CEGUI::System::getSingleton().injectTimePulse(0.25f);
        EXPECT_NEAR(notice->getSpin()->getPosition(), 0.25f, 0.01f);
        notice->hide();
        EXPECT_FALSE(root->isVisible());
        EXPECT_FALSE(notice->getSpin()->isRunning());
    }
}

// A level made ready to play redraws the minimap from its land, runs the level script's start
// with whether the level is new, and shows the level's code on the minimap's picture; only a
// new level empties the game log.
TEST_F(MiniMapTest, theStartOfALevelDrawsTheMinimapTellsTheScriptAndShowsTheCode) {
    const std::vector<std::pair<CEGUI::Window*, bool>> layers = layerStates();
    testsupport::defineMapFrameCallbacks();
    QNL::GameLuaMachine* scripts = QNL::GameLuaMachine::getInstance();
    scripts->doString("function GameMap:onCreateLevel(isNew) createdLevel = tostring(isNew) end");
    QNL::Game& game = QNL::Game::instance();
    QNL::WindowLogs* logs = manager()->getLogsWindow();
    CEGUI::Window* picture = miniMap()->getRoot()->getChildRecursive("mapImage");
    struct Case {
        int32_t before;
        uint32_t code;
        const char* isNew;
        size_t logsKept;
    };
    for (const Case& c : {Case{QNL::GAME_STATE_LOADING, 4021u, "false", 1u}, Case{QNL::GAME_STATE_CREATING, 0u, "true", 0u}}) {
        SCOPED_TRACE(c.isNew);
        game.getGameInfo().getStartGameInfo().generationCode = c.code;
        logs->addLog(u"kept?", QNL::LOG_INFO, QNL::LOG_COLOR_NORMAL, nullptr, 0u);
        const size_t logged = logs->count();
        // The preview fills the whole shared picture; the minimap's drawing clears beyond its corner.
        manager()->drawMapPreview(nullptr, 0, 0);
        game.fsm.setCurrentState(c.before);
        QNL::prepareToGameStart();
        game.fsm.setCurrentState(QNL::GAME_STATE_GAME);
        QNL::prepareToGameStart();
        EXPECT_EQ(manager()->imagePixel(200, 200), 0u);
        EXPECT_TRUE(manager()->isMiniMapUploadPending());
        lua_State* L = scripts->getMainState();
        lua_getglobal(L, "createdLevel");
        EXPECT_STREQ(lua_tostring(L, -1), c.isNew);
        lua_pop(L, 1);
        EXPECT_EQ(QNL::fromGuiString(picture->getTooltipText()),
                  QNL::LanguageManager::getInstance()->localize(L"@GenerationCode@") + L": " +
                      std::to_wstring(c.code));
        EXPECT_EQ(logs->count(), c.logsKept ? logged : 0u);
    }
    EXPECT_EQ(QNL::LanguageManager::getInstance()->localize(L"@GenerationCode@").find(L'@'), std::wstring::npos);
    scripts->doString("createdLevel = nil");
    testsupport::releaseMapFrameCallbacks();
    game.fsm.setCurrentState(QNL::GAME_STATE_MENU);
    QNL::prepareToGameStart();
    restoreLayers(layers);
}

// The game log's panel over the shipped layout, with a map and a city camera for its jumps.
class LogPanelTest : public MiniMapTest {
protected:
    void SetUp() override {
        MiniMapTest::SetUp();
        logs = manager()->getLogsWindow();
        ASSERT_NE(logs, nullptr);
        ASSERT_NE(logs->panelRoot(), nullptr);
        logs->panelRoot()->show();
        list = dynamic_cast<CEGUI::ItemListbox*>(logs->panelRoot()->getChildRecursive("logs"));
        ASSERT_NE(list, nullptr);
    }
    static std::u16string text(const std::string& line) { return std::u16string(line.begin(), line.end()); }
    CEGUI::Window* child(const char* name) { return logs->panelRoot()->getChildRecursive(name); }
    std::string itemText(size_t index) { return list->getItemFromIndex(index)->getText().c_str(); }
    QNL::WindowLogs* logs = nullptr;
    CEGUI::ItemListbox* list = nullptr;
};

TEST_F(LogPanelTest, theListShowsTheNewestHundredShownLinesInTheirColoursAndFollowsTheFilterButtons) {
    // 150 lines: every third a warning of kind disaster, the others plain news; line 149 has a
    // place, line 148 a citizen's id.
    for (int n = 0; n < 150; ++n) {
        const bool warning = n % 3 == 0;
        const D3DXVECTOR2 place(12.5f, 40.0f);
        logs->addLog(text("line " + std::to_string(n)), warning ? QNL::LOG_DISASTER : QNL::LOG_INFO,
                     warning ? QNL::LOG_COLOR_WARNING : QNL::LOG_COLOR_NORMAL, n == 149 ? &place : nullptr,
                     n == 148 ? 77u : 0u);
    }
    logs->printUILogs();
    ASSERT_EQ(list->getItemCount(), 100u);
    EXPECT_EQ(itemText(0), "line 149");
    EXPECT_EQ(itemText(99), "line 50");
    CEGUI::ItemEntry* newest = list->getItemFromIndex(0);
    EXPECT_EQ(std::string(newest->getUserString("x").c_str()), "12.5");
    EXPECT_EQ(std::string(newest->getUserString("z").c_str()), "40");
    EXPECT_EQ(std::string(newest->getUserString("uid").c_str()), "");
    EXPECT_EQ(std::string(newest->getProperty("TextOffset").c_str()), "26");
    EXPECT_TRUE(newest->getChild("btn_uid")->isVisible());
    EXPECT_EQ(std::string(list->getItemFromIndex(1)->getUserString("uid").c_str()), "77");
    EXPECT_EQ(std::string(list->getItemFromIndex(2)->getProperty("TextOffset").c_str()), "3");
    EXPECT_FALSE(list->getItemFromIndex(2)->getChild("btn_uid")->isVisible());
    // Line 147 is a warning: red; line 146 plain: white.
    EXPECT_EQ(list->getItemFromIndex(2)->getProperty<CEGUI::ColourRect>("TextColour").d_top_left.getARGB(),
              0xFFFF8080u);
    EXPECT_EQ(list->getItemFromIndex(3)->getProperty<CEGUI::ColourRect>("TextColour").d_top_left.getARGB(),
              0xFFFFFFFFu);
    EXPECT_EQ(std::string(list->getItemFromIndex(0)->getUserString("id").c_str()), "149");

    // Nothing changed: the items stay as they are; the disaster filter off leaves the news.
    CEGUI::Window* kept = list->getItemFromIndex(0);
    logs->printUILogs();
    EXPECT_EQ(list->getItemFromIndex(0), kept);
    dynamic_cast<CEGUI::ToggleButton*>(child("disaster_btn"))->setSelected(false);
    EXPECT_EQ(logs->filterMask(), QNL::WindowLogs::allKinds & ~static_cast<unsigned>(QNL::LOG_DISASTER));
    logs->printUILogs();
    ASSERT_EQ(list->getItemCount(), 100u);
    for (size_t i = 0; i < list->getItemCount(); ++i)
        EXPECT_NE(std::stoi(itemText(i).substr(5)) % 3, 0) << itemText(i);
    // The info filter off too: nothing is left to show.
    dynamic_cast<CEGUI::ToggleButton*>(child("info_btn"))->setSelected(false);
    logs->printUILogs();
    EXPECT_EQ(list->getItemCount(), 0u);
    // The game's start sets the buttons from the kinds: a reset shows every kind again.
    logs->reset();
    logs->syncFilterButtons();
    EXPECT_TRUE(dynamic_cast<CEGUI::ToggleButton*>(child("disaster_btn"))->isSelected());
    EXPECT_TRUE(dynamic_cast<CEGUI::ToggleButton*>(child("info_btn"))->isSelected());
    EXPECT_EQ(logs->filterMask(), QNL::WindowLogs::allKinds);
}

// Scrolled to its end, the list's top line is whole: the list is a whole number of lines high.
// Few lines need no scrolling; the fitted height stays while more lines come.
TEST_F(LogPanelTest, theListIsAWholeNumberOfLinesHighSoItsTopLineIsNeverCut) {
    CEGUI::Scrollbar* bar = list->getVertScrollbar();
    for (const int lines : {3, 150, 151}) {
        SCOPED_TRACE(lines);
        while (logs->count() < static_cast<size_t>(lines))
            logs->addLog(text("line " + std::to_string(logs->count())), QNL::LOG_INFO, QNL::LOG_COLOR_NORMAL);
        logs->printUILogs();
        const float line = bar->getDocumentSize() / static_cast<float>(list->getItemCount());
        const float shown = bar->getPageSize() / line;
        EXPECT_NEAR(shown, std::round(shown), 0.01f);
        EXPECT_GE(std::round(shown), 1.0f);
        const float first = bar->getScrollPosition() / line;
        EXPECT_NEAR(first, std::round(first), 0.01f) << "the top line starts " << first;
    }
}

// The newest line stands first and the list shows it: once the list overflows and with every
// line that comes while it shows them; a player who scrolled down to older lines keeps the place.
TEST_F(LogPanelTest, theListShowsTheNewestLinesUnlessThePlayerScrolledAway) {
    CEGUI::Scrollbar* bar = list->getVertScrollbar();
    for (int n = 0; n < 20; ++n) {
        logs->addLog(text("line " + std::to_string(n)), QNL::LOG_INFO, QNL::LOG_COLOR_NORMAL);
        logs->printUILogs();
        EXPECT_EQ(bar->getScrollPosition(), 0.0f) << "after line " << n;
    }
    EXPECT_EQ(itemText(0), "line 19");
    ASSERT_GT(bar->getDocumentSize(), bar->getPageSize());
    const float older = bar->getDocumentSize() - bar->getPageSize();
    bar->setScrollPosition(older);
    logs->addLog(text("line 20"), QNL::LOG_INFO, QNL::LOG_COLOR_NORMAL);
    logs->printUILogs();
    EXPECT_EQ(bar->getScrollPosition(), older);
    EXPECT_EQ(itemText(0), "line 20");
}

TEST_F(LogPanelTest, aLinesButtonMovesTheCameraToItsPlaceAndASelectionIsKept) {
    const D3DXVECTOR2 place(300.0f, 200.0f);
    logs->addLog(text("far away"), QNL::LOG_INFO, QNL::LOG_COLOR_NOTIFY, &place);
    logs->addLog(text("gone citizen"), QNL::LOG_POPULATION, QNL::LOG_COLOR_NORMAL, nullptr, 4242u);
    logs->printUILogs();
    ASSERT_EQ(list->getItemCount(), 2u);
    const QNL::CameraBase* camera = QNL::CameraManager::getInstance()->getCamera();
    const float startX = camera->posX, startZ = camera->posZ;
    // An id that names no citizen and not the tornado moves nothing.
    clickOn(list->getItemFromIndex(0)->getChild("btn_uid"));
    EXPECT_EQ(camera->posX, startX);
    EXPECT_EQ(camera->posZ, startZ);
    clickOn(list->getItemFromIndex(1)->getChild("btn_uid"));
    EXPECT_NEAR(camera->posX, 300.0f, 0.01f);
    EXPECT_NEAR(camera->posZ, 200.0f, 0.01f);

    // A selected line keeps its selection through a rebuild that moves it down.
    list->selectRange(1, 1);
    EXPECT_EQ(logs->selectedIndex(), 0);
    logs->addLog(text("newer"), QNL::LOG_INFO, QNL::LOG_COLOR_NORMAL);
    logs->printUILogs();
    ASSERT_EQ(list->getItemCount(), 3u);
    EXPECT_EQ(list->getFirstSelectedItem(), list->getItemFromIndex(2));
    EXPECT_EQ(itemText(2), "far away");
    logs->reset();
    EXPECT_EQ(list->getFirstSelectedItem(), nullptr);
    EXPECT_EQ(logs->selectedIndex(), -1);
}

// A selected line that is no longer shown leaves no highlight on the line that took its place;
// shown again, it is selected again.
TEST_F(LogPanelTest, aSelectionGoesWithItsLineWhenTheLineIsNoLongerShown) {
    logs->addLog(text("news"), QNL::LOG_INFO, QNL::LOG_COLOR_NORMAL);
    logs->addLog(text("birth"), QNL::LOG_POPULATION, QNL::LOG_COLOR_NORMAL);
    logs->printUILogs();
    ASSERT_EQ(list->getItemCount(), 2u);
    list->selectRange(1, 1);
    ASSERT_EQ(logs->selectedIndex(), 0);
    dynamic_cast<CEGUI::ToggleButton*>(child("info_btn"))->setSelected(false);
    logs->printUILogs();
    ASSERT_EQ(list->getItemCount(), 1u);
    EXPECT_EQ(itemText(0), "birth");
    EXPECT_EQ(list->getFirstSelectedItem(), nullptr);
    EXPECT_EQ(logs->selectedIndex(), 0);
    dynamic_cast<CEGUI::ToggleButton*>(child("info_btn"))->setSelected(true);
    logs->printUILogs();
    ASSERT_EQ(list->getItemCount(), 2u);
    EXPECT_EQ(list->getFirstSelectedItem(), list->getItemFromIndex(1));
    EXPECT_EQ(itemText(1), "news");
}

TEST_F(LogPanelTest, theFoldButtonShrinksThePanelAndHidesTheFiltersUntilItUnfolds) {
    CEGUI::Window* root = logs->panelRoot();
    CEGUI::Window* filters = child("FiltersWindow");
    auto* fold = dynamic_cast<CEGUI::ToggleButton*>(child("MinMax_btn"));
    ASSERT_NE(fold, nullptr);
    // A press and release on the button (the animation's first step after its start is skipped).
    // A press on the list first: two presses on the button in a row would be a double click.
    const auto press = [this, fold] {
        const CEGUI::Rectf listArea = list->getUnclippedOuterRect().get();
        guitest::context().injectMousePosition(listArea.getPosition().d_x + 8.0f, listArea.getPosition().d_y + 8.0f);
        guitest::context().injectMouseButtonDown(CEGUI::LeftButton);
        guitest::context().injectMouseButtonUp(CEGUI::LeftButton);
        const CEGUI::Rectf area = fold->getUnclippedOuterRect().get();
        guitest::context().injectMousePosition(area.getPosition().d_x + 4.0f, area.getPosition().d_y + 4.0f);
        ASSERT_EQ(guitest::context().getWindowContainingMouse(), fold);
        guitest::context().injectMouseButtonDown(CEGUI::LeftButton);
        guitest::context().injectMouseButtonUp(CEGUI::LeftButton);
    };
    const auto animate = [] {
        CEGUI::System::getSingleton().injectTimePulse(0.05f);
        CEGUI::System::getSingleton().injectTimePulse(0.2f);
    };
    EXPECT_FLOAT_EQ(root->getSize().d_height.d_offset, 193.0f);
    press();
    EXPECT_TRUE(fold->isSelected());
    EXPECT_FALSE(filters->isVisible());
    animate();
    EXPECT_FLOAT_EQ(root->getSize().d_height.d_offset, 90.0f);
    EXPECT_FLOAT_EQ(root->getSize().d_width.d_offset, 431.0f);
    EXPECT_FALSE(filters->isVisible());
    // Unfolding shows the filters once the panel is whole again; a reset unfolds as well.
    press();
    EXPECT_FALSE(fold->isSelected());
    EXPECT_FALSE(filters->isVisible());
    animate();
    EXPECT_FLOAT_EQ(root->getSize().d_height.d_offset, 193.0f);
    EXPECT_TRUE(filters->isVisible());
    fold->setSelected(true);
    animate();
    EXPECT_FLOAT_EQ(root->getSize().d_height.d_offset, 90.0f);
    logs->reset();
    EXPECT_FALSE(fold->isSelected());
    animate();
    EXPECT_FLOAT_EQ(root->getSize().d_height.d_offset, 193.0f);
    EXPECT_TRUE(filters->isVisible());
}

TEST_F(LogPanelTest, theSetSupplyAlarmsStandInARowAboveThePanelOnlyWhileItIsShown) {
    QNL::GameMap* map = QNL::GameMap::getInstance();
    map->getNotifierHeat().state = true;
    map->getNotifierBarn().state = true;
    logs->onUpdate();
    const CEGUI::Rectf area = logs->panelRoot()->getUnclippedOuterRect().get();
    for (size_t i : {0u, 2u})
        EXPECT_FALSE(logs->notification(i)->isVisible()) << i;
    for (const auto& [index, offset] : {std::pair<size_t, float>{1, 5.0f}, {3, 40.0f}}) {
        CEGUI::Window* icon = logs->notification(index);
        ASSERT_TRUE(icon->isVisible()) << index;
        EXPECT_FLOAT_EQ(icon->getXPosition().d_offset, area.left() + offset) << index;
        EXPECT_FLOAT_EQ(icon->getYPosition().d_offset, area.top() - 25.0f) << index;
    }
    EXPECT_EQ(std::string(logs->notification(3)->getTooltipText().c_str()), translated(L"@log_no_barn@"));
    EXPECT_EQ(std::string(logs->notification(3)->getChildAtIdx(0)->getProperty("Image").c_str()),
              "GameSkin1/iconBarn01");
    // The panel hidden: every icon goes, and the update changes none.
    logs->panelRoot()->hide();
    logs->onUpdate();
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FALSE(logs->notification(i)->isVisible()) << i;
    map->getNotifierHeat().state = false;
    map->getNotifierBarn().state = false;
}

} // namespace hudwindowstest
