// The level document's sections from the map's lists, the game's records, the script's save
// data and the log window: their layout, their order and what a load gets back.
#include "game/app/Brackenmoor.h"
#include "game/config/DiscoveryConfig.h"
#include "game/frame/GameFlow.h"
#include "game/map/GameMap.h"
#include "game/save/LevelSections.h"
#include "game/script/GameLuaMachine.h"
#include "game/store/ModInfo.h"
#include "game/ui/WindowLogs.h"
#include "game/world/Ability.h"
#include "game/world/Game.h"

#include "tests/support/LogMessages.h"

#include <engine/core/Log.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <engine/render/RenderView.h>
#include <plat/win.h>

#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace QNL;

namespace leveldocumenttest {

// A 16-cell land whose lists, queues and records hold a little of everything.
class LevelDocumentTest : public testing::Test {
protected:
    void SetUp() override {
        openLogFile();
        infoBefore = Game::instance().getGameInfo();
        map().createLandscape(16, 0, 0);
    }
    void TearDown() override {
        map().holderReservations.clear();
        map().freeResourceOuts.clear();
        map().resourcesToRemove.clear();
        map().staticObjects.clear();
        map().waterDecorations.clear();
        map().releaseMap();
        map().releaseLandscape();
        Game::instance().getGameInfo() = infoBefore;
        if (scriptMachine)
            GameLuaMachine::destroyInstance();
    }
    static GameMap& map() { return *GameMap::getInstance(); }
    static GameInfo& info() { return Game::instance().getGameInfo(); }
    // A script state whose save manager answers with the given table constructor.
    void startScripts(const std::string& saveTable) {
        scriptMachine = GameLuaMachine::getInstance();
        scriptMachine->init();
        scriptMachine->doString(
            "SCENARIO_NAME = 7\ntheSaveManager = {}\nfunction theSaveManager:save() return " + saveTable +
            " end");
        lua_settop(scriptMachine->getMainState(), 0);
    }
    pugi::xml_document level() {
        pugi::xml_document document;
        map().getLevelData(&document, nullptr);
        return document;
    }
    GameInfo infoBefore;
    GameLuaMachine* scriptMachine = nullptr;
};

TEST_F(LevelDocumentTest, sectionsWriteTheMapsBookkeepingInTheirOrder) {
    info().categoryLimits = {{"wood", 0}, {"Stone", 4294967295u}, {"food", 7}, {"\xff\xfe", 3}};
    info().blockedResources = {{"iron", true}, {"coal", false}, {"apple", true}};
    ASSERT_NE(map().createUserMap("zeta"), nullptr);
    ASSERT_NE(map().createUserMap("alpha"), nullptr);
    // (storage, holder); a reservation of no storage is not written while none is pending.
    map().holderReservations = {{40, 9}, {30, 5}, {0, 7}};
    map().freeResourceOuts = {7, 9};
    map().resourcesToRemove = {3, 12};
    map().addLootDesc(11, 0, 4);
    map().staticObjects["rock"].push_back(GameMap::StaticObject{10.0f, 3.0f, 20.0f, 1.5f, {}});
    map().staticObjects["bare"];
    map().waterDecorations["reed"].push_back(GameMap::StaticObject{10.0f, 3.0f, 20.0f, 1.5f, {}});
    for (uint32_t uid = 100; uid < 111; ++uid)
        map().queueConstruction(uid, false);
    map().queueConstruction(99, true);
    // An ability whose name is not valid UTF-8 is saved under "*error*" like every name.
    AbilityConfig ability;
    ability.name = "\xc3";
    map().clearAbilities();
    map().addAbility(std::make_unique<AbilityScript>(ability));
    StartGameInfo start;
    start.disastersModeActive = false;
    info().setStartGameInfo(start);
    const pugi::xml_document document = level();
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"count(limits/limit)", "4"},
        {"limits/limit[1]/@n", "Stone"},
        {"limits/limit[1]/@v", "4294967295"},
        {"limits/limit[2]/@n", "food"},
        {"limits/limit[3]/@v", "0"},
        {"limits/limit[4]/@n", "*error*"},
        {"count(tech/*)", "0"},
        {"count(res_blocked/res)", "2"},
        {"res_blocked/res[1]/@n", "apple"},
        {"res_blocked/res[2]/@n", "iron"},
        {"maps/u0/@n", "alpha"},
        {"maps/u1/@n", "zeta"},
        {"count(transport_storages/b)", "2"},
        {"transport_storages/b[1]/@o", "5"},
        {"transport_storages/b[1]/@s", "30"},
        {"transport_storages/b[2]/@o", "9"},
        {"transport_storages/f0/@s", "7"},
        {"transport_storages/f1/@s", "9"},
        {"remove_resources/u0/@v", "3"},
        {"remove_resources/u1/@v", "12"},
        {"count(construct_builder/*)", "12"},
        {"construct_builder/u0/@v", "99"},
        {"name(construct_builder/*[11])", "u10"},
        {"construct_builder/u11/@v", "110"},
        {"abilities/a/@n", "*error*"},
        {"count(saddle_animals/*)", "0"},
        {"loots/l/@o", "11"},
        {"loots/l/@a", "0"},
        {"loots/l/@b", "4"},
        {"count(steamStats/s)", "18"},
        {"steamStats/s[18]/@i", "17"},
        {"statics/o[1]/@n", "bare"},
        {"count(statics/o[1]/p)", "0"},
        {"statics/o[2]/p/@x", "10"},
        {"statics/o[2]/p/@y", "20"},
        {"statics/o[2]/p/@a", "1.5"},
        {"count(statics/o[2]/p/@z)", "0"},
        {"staticsWater/o/@n", "reed"},
        {"staticsWater/o/p/@y", "3"},
        {"staticsWater/o/p/@z", "20"},
        {"main/@level_disasters", "false"},
        {"count(main/@scenario_name)", "1"},
        {"count(main/save_data)", "1"},
        {"count(logs/*)", "0"},
        {"count(gamegui/*)", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pugi::xpath_query(c.path).evaluate_string(document), c.expected) << c.path;
    pugi::xml_document tech;
    pugi::xml_node root = tech;
    saveTechnologies({"mill", "Axe", "\xc3"}, root);
    std::ostringstream text;
    tech.print(text, "", pugi::format_raw | pugi::format_no_declaration);
    EXPECT_EQ(text.str(), "<tech><t n=\"Axe\"/><t n=\"mill\"/><t n=\"*error*\"/></tech>");
    // "main" sits between "saddle_animals" and "abilities".
    EXPECT_STREQ(document.child("main").previous_sibling().name(), "saddle_animals");
    EXPECT_STREQ(document.child("main").next_sibling().name(), "abilities");
}

// The preview document's texts go through the same rule as the level's: a name that is no UTF-8
// (a script's or a mod's in another encoding) is saved as "*error*", not with its bytes dropped.
TEST_F(LevelDocumentTest, theInfoDocumentsTextsThatAreNoUtf8AreSavedAsError) {
    StartGameInfo start;
    start.cityName = "Caf\xE9";
    info().setStartGameInfo(start);
    startScripts("{}");
    scriptMachine->mods = {ModInfo("m\xE9", "1.0", "\xFF")};
    pugi::xml_document document;
    map().getLevelData(nullptr, &document);
    const pugi::xml_node node = document.child("info");
    EXPECT_STREQ(node.attribute("city_name").value(), "*error*");
    const pugi::xml_node m = node.child("mod_info").child("m");
    EXPECT_STREQ(m.attribute("id").value(), "*error*");
    EXPECT_STREQ(m.attribute("gameVersion").value(), "1.0");
    EXPECT_STREQ(m.attribute("modVersion").value(), "*error*");
    scriptMachine->mods.clear();
}

TEST_F(LevelDocumentTest, everyAvailabilityFlagComesBackFromALoad) {
    info().availableAnimals = {{"wolf", false}, {"deer", true}};
    info().availablePlants = {{"wheat", false}};
    info().availableTrees = {{"oak", true}};
    const pugi::xml_document document = level();
    std::ostringstream text;
    for (const char* name : {"avlblAnimals", "avlblPlants", "avlblTrees"})
        document.child(name).print(text, "", pugi::format_raw);
    EXPECT_EQ(text.str(), "<avlblAnimals><a n=\"deer\"/><off n=\"wolf\"/></avlblAnimals>"
                          "<avlblPlants><off n=\"wheat\"/></avlblPlants>"
                          "<avlblTrees><t n=\"oak\"/></avlblTrees>");
    // A session start's defaults, the opposite of every saved flag; an unsaved kind keeps its own.
    GameInfo loaded;
    loaded.availableAnimals = {{"wolf", true}, {"deer", false}, {"fox", true}};
    loaded.availablePlants = {{"wheat", true}};
    loadAvailability(document, loaded);
    EXPECT_EQ(loaded.availableAnimals,
              (std::map<std::string, bool>{{"wolf", false}, {"deer", true}, {"fox", true}}));
    EXPECT_EQ(loaded.availablePlants, info().availablePlants);
    EXPECT_EQ(loaded.availableTrees, info().availableTrees);
}

TEST_F(LevelDocumentTest, scriptSaveKeysThatAreNoXmlNamesAreRefused) {
    startScripts("{b = '2', a = '1', ['1st'] = 'x', ['two words'] = 'y', ['k<'] = 'z', ['ns:k_1.2-3'] = 4}");
    const pugi::xml_document document = level();
    const pugi::xml_node main = document.child("main");
    std::vector<std::string> keys;
    for (const pugi::xml_attribute attribute : main.child("save_data").attributes())
        keys.push_back(attribute.name());
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "ns:k_1.2-3"}));
    EXPECT_STREQ(main.child("save_data").attribute("ns:k_1.2-3").value(), "4");
    EXPECT_STREQ(main.attribute("scenario_name").value(), "7");
    EXPECT_STREQ(main.attribute("scenario_options").value(), "");
    for (const char* key : {"1st", "two words", "k<"})
        EXPECT_TRUE(testsupport::logHas(std::string("Lua Error:theSaveManager:save key \"") + key +
                                        "\" is not a valid XML name, not saved"))
            << key;
    // The document reads back whole.
    std::ostringstream text;
    document.save(text, "\t", pugi::format_default, pugi::encoding_utf16_le);
    const std::string bytes = text.str();
    pugi::xml_document back;
    ASSERT_TRUE(back.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf16_le));
    EXPECT_STREQ(back.child("main").child("save_data").attribute("b").value(), "2");
}

TEST_F(LevelDocumentTest, theLogWindowsRingIsSavedSlotBySlot) {
    WindowLogs logs;
    const D3DXVECTOR2 where(12.5f, 7.25f);
    logs.addLog(u"Ashby burns \u00e9", LOG_DISASTER, LOG_COLOR_NORMAL, &where, 77);
    logs.addLog(u"a birth", LOG_POPULATION, LOG_COLOR_NOTIFY);
    const pugi::xml_document document = level();
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"count(logs/btn)", "1"},
        {"logs/@i", "2"},
        {"logs/@c", "2"},
        {"count(logs/l/*)", "600"},
        {"logs/l/l0/@m", "Ashby burns \xc3\xa9"},
        {"logs/l/l0/@t", "8"},
        {"logs/l/l0/@x", "12.5"},
        {"logs/l/l0/@z", "7.25"},
        {"logs/l/l0/@uid", "77"},
        {"logs/l/l1/@c", "3"},
        {"count(logs/l/l1/@x)", "0"},
        {"logs/l/l599/@m", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pugi::xpath_query(c.path).evaluate_string(document), c.expected) << c.path;
}

TEST(LevelSections, namesAndTextsAsTheDocumentTakesThem) {
    const struct {
        const char* text;
        bool name;
    } cases[] = {
        {"a", true},   {"_x.1-2", true}, {"ns:k", true},  {"\xc3\xa9t\xc3\xa9", true},
        {"", false},   {"1a", false},    {"-a", false},   {"a b", false},
        {"a<", false}, {"a\"", false},   {"\xff", false}, {"a=", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isXmlName(c.text), c.name) << c.text;
    EXPECT_EQ(savedText("Ashby"), "Ashby");
    EXPECT_EQ(savedText("\xc3"), "*error*");
}

} // namespace leveldocumenttest

namespace savepreviewtest {

LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// The game's render view over a window of twice the preview's size, its back buffer holding
// texel (x, y) = (x & 255, y & 255, x >> 8 | (y >> 8) << 4, 255).
class SavePreviewTest : public testing::Test {
protected:
    static constexpr int width = 2 * previewPictureWidth;
    static constexpr int height = 2 * previewPictureHeight;
    void SetUp() override {
        openLogFile();
        stateBefore = getGameState();
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = windowProc;
        windowClass.lpszClassName = L"SavePreviewWindow";
        RegisterClassExW(&windowClass);
        window = CreateWindowExW(0, L"SavePreviewWindow", L"preview", WS_POPUP, 0, 0, width, height, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        renderView = Graphics::getInstance()->createView(window, width, height);
        ASSERT_TRUE(renderView);
        std::vector<uint8_t> texels(size_t(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* t = &texels[(size_t(y) * width + x) * 4];
                t[0] = static_cast<uint8_t>(x & 255);
                t[1] = static_cast<uint8_t>(y & 255);
                t[2] = static_cast<uint8_t>((x >> 8) | ((y >> 8) << 4));
                t[3] = 255;
            }
        ID3D11Texture2D* backBuffer = nullptr;
        ASSERT_EQ(
            renderView->swapChain()->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&backBuffer)),
            S_OK);
        Graphics::getInstance()->getRenderDevice(0)->getContext()->UpdateSubresource(
            backBuffer, 0, nullptr, texels.data(), width * 4, 0);
        backBuffer->Release();
    }
    void TearDown() override {
        renderView = nullptr;
        Graphics::destroyInstance();
        if (window)
            DestroyWindow(window);
        setGameState(stateBefore);
    }
    static std::vector<uint8_t> previewPixel(uint32_t x, uint32_t y) {
        const uint8_t* p = previewPicture + (size_t(y) * previewPictureWidth + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    HWND window = nullptr;
    int stateBefore = 0;
};

TEST_F(SavePreviewTest, aSaveRequestTakesTheBackBufferScaledDown) {
    std::fill(previewPicture, previewPicture + previewPictureSize, uint8_t{0});
    GameMap* map = GameMap::getInstance();
    // Without a request the frame copies nothing.
    map->takePreview();
    EXPECT_EQ(previewPixel(0, 0), (std::vector<uint8_t>{0, 0, 0, 0}));
    setGameState(GAME_STATE_GAME);
    map->saveLevel("preview", false);
    map->takePreview();
    EXPECT_EQ(getGameState(), GAME_STATE_SAVE_REQUESTED);
    // Each preview pixel holds the last of its 2 x 2 source texels, blue and red exchanged.
    const struct {
        uint32_t u, v, x, y;
    } cases[] = {{0, 0, 1, 1}, {200, 100, 401, 201}, {411, 318, 823, 637}, {130, 300, 261, 601}};
    for (const auto& c : cases)
        EXPECT_EQ(
            previewPixel(c.u, c.v),
            (std::vector<uint8_t>{static_cast<uint8_t>((c.x >> 8) | ((c.y >> 8) << 4)),
                                  static_cast<uint8_t>(c.y & 255), static_cast<uint8_t>(c.x & 255), 255}))
            << c.u << "," << c.v;
    EXPECT_TRUE(testsupport::logHas("START TAKE PREVIEW [412x319]"));
    EXPECT_TRUE(testsupport::logHas("END TAKE PREVIEW"));
}

} // namespace savepreviewtest
