// The workshop as a player meets it in a real SDL window on an X server (Xvfb in CI), over an
// offline store: the menu's "Modifications" opens the installed mods, whose browse button
// shows another author's map with its preview; subscribing installs the map, which the
// new-game window then offers. A new mod is made from the my-workshop window, a mod's option
// is changed, and a mod that is switched off is named by the warning before a save that needs
// it loads. Input goes only through the window. Skipped without a display.
#include "tests/game/app/WindowTestSupport.h"
#include "tests/game/app/xvfb/MenuWindowXvfb.h"
#include "tests/support/SaveFileWriter.h"

#include <engine/gui/InputManager.h>
#include <engine/post/PostEffectBloom.h>
#include <engine/post/PostEffectHDR.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <game/app/Brackenmoor.h>
#include <game/app/FrameTime.h>
#include <game/app/RenderDetails.h>
#include <game/app/UserSettings.h>
#include <game/config/GameConfig.h>
#include <game/config/LanguageManager.h>
#include <game/config/StartGameInfo.h>
#include <game/frame/Coroutines.h>
#include <game/frame/FrameUpdate.h>
#include <game/frame/GameFlow.h>
#include <game/frame/InterframeUpdate.h>
#include <game/input/GameInput.h>
#include <game/save/SaveFileHeader.h>
#include <game/script/GameLuaMachine.h>
#include <game/store/Curl.h>
#include <game/store/DefaultIcon.h>
#include <game/store/ModOption.h>
#include <game/store/Steam.h>
#include <game/store/UrlImageCache.h>
#include <game/store/WindowBrowseWorkshop.h>
#include <game/store/WindowInstalledMods.h>
#include <game/store/WindowModOptions.h>
#include <game/store/WindowModWarning.h>
#include <game/store/WindowMyWorkshop.h>
#include <game/store/WindowNewMod.h>
#include <game/store/Workshop.h>
#include <game/store/WorkshopItemView.h>
#include <game/ui/WindowLevel.h>
#include <game/ui/WindowManager.h>
#include <game/ui/WindowMenu.h>
#include <game/ui/WindowNewGame.h>
#include <game/world/Game.h>
#include <plat/testing/config.h>
#include <plat/testing/store.h>
#include <plat/testing/vfs.h>
#include <plat/testing/window.h>
#include <plat/trove.h>

#include <CEGUI/widgets/Combobox.h>
#include <CEGUI/widgets/ItemListbox.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace workshopxvfbtest {

using namespace QNL;
using namespace windowtest;
namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& text) {
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A save whose information names the mods given.
void writeSaveNeeding(const std::string& id) {
    const std::string xml = "<info time=\"0\" city_name=\"Modded\"><mod_info><m id=\"" + id +
                            "\" gameVersion=\"1.1.4217\" modVersion=\"1\"/></mod_info></info>";
    testsupport::writeSaveFile("save/Modded.lvl", xml);
}

const char* const madeFiles[] = {"store", "mapsrc", "preview.png", "maps", "mods", "previews", "save/Modded.lvl"};

class WorkshopXvfb : public xvfbtest::MenuWindowXvfb {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no DISPLAY: run under xvfb-run";
        MainWindowTest::SetUp();
        plat::testing::setConfig("BRK_WINDOW", "sdl");
        plat::testing::setConfig("BRK_STORE_DIR", (fs::current_path() / "store").string());
        fs::create_directories("store");
        fs::copy_file(std::string(BRK_SOURCE_DIR) + "/data/store/schema.txt", "store/schema.txt",
                      fs::copy_options::overwrite_existing);
        fs::create_directories("maps");
        xvfbtest::mountPack("gui.pak", L"GUI");
        xvfbtest::mountPack("shaders.pak", L"shaders");
        xvfbtest::mountPack("cfg.pak", L"cfg");
        xvfbtest::mountPack("scripts.pak", L"scripts");
        LanguageManager::destroyInstance();
        GameConfig::getInstance()->settlementTitles = {"Heidekamp"};
        Steam::destroyInstance();
        Steam::getInstance();
        openMenuWindow();
    }
    void TearDown() override {
        if (IsSkipped())
            return;
        closeMenuWindows();
        clearCoroutines();
        UrlImageCache::destroyInstance();
        Curl::destroyInstance();
        Workshop::destroyInstance();
        Steam::destroyInstance();
        SteamAPI_Shutdown();
        GUI::Manager::getInstance()->shutdown();
        GameConfig::destroyInstance();
        LanguageManager::destroyInstance();
        GameLuaMachine::destroyInstance();
        GameLuaMachine::setExtraMods({});
        UserSettings::clear();
        Graphics::getInstance()->FreeUnusedResources();
        delete g_postEffectHDR;
        g_postEffectHDR = nullptr;
        delete g_postEffectBloom;
        g_postEffectBloom = nullptr;
        frameQuery.reset();
        for (const char* pack : {"gui.pak", "shaders.pak", "cfg.pak", "scripts.pak"})
            plat::testing::vfs::unmount(pack);
        Game& game = Game::instance();
        game.getGameInfo().setStartGameInfo(StartGameInfo());
        game.getGameInfo().transferData.clear();
        game.deactivateMask = DEACTIVATE_PREPARE;
        setGameState(1);
        std::error_code ignored;
        for (const char* made : madeFiles)
            fs::remove_all(made, ignored);
        MainWindowTest::TearDown();
    }

    // A whole pass of the main loop: the frame, the messages, the input, then between frames.
    void mainLoopPass() {
        frameTimeStep();
        frameUpdate();
        pump();
        InputManager::getInstance()->processInput();
        interframeUpdate();
    }
    bool passUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            mainLoopPass();
        return done();
    }
    // Moves the pointer over the window's centre and clicks with the left button.
    void click(CEGUI::Window* window) {
        ASSERT_NE(window, nullptr);
        const CEGUI::Rectf area = window->getUnclippedOuterRect().get();
        const float scale = GUI::Manager::getInstance()->getScale();
        const int x = int((area.left() + area.right()) / 2.0f * scale);
        const int y = int((area.top() + area.bottom()) / 2.0f * scale);
        POINT now{};
        GetCursorPos(&now);
        ScreenToClient(mainWindow, &now);
        plat::testing::win::injectMouseMove(x, y, x - now.x + 1, y - now.y + 1);
        mainLoopPass();
        plat::testing::win::injectMouseButton(1, true);
        plat::testing::win::injectMouseButton(1, false);
        mainLoopPass();
    }
    // Clicks into an edit box and types the text.
    void type(CEGUI::Window* editbox, const std::string& text) {
        click(editbox);
        plat::testing::win::injectText(text);
        mainLoopPass();
    }
};

TEST_F(WorkshopXvfb, aPlayerSubscribesAMapMakesAModSetsItsOptionsAndIsWarnedOfItWhenOff) {
    // Another author's map with a preview, and one installed mod with an option, enabled.
    writeFile("mapsrc/__folder", "maps");
    writeFile("mapsrc/version.txt", "1.1.4217\r\n1");
    const std::vector<uint8_t>& png = getDefaultIconPng();
    writeFile("preview.png", std::string(png.begin(), png.end()));
    const PublishedFileId_t map = plat::testing::store::publishItem(
        "Hills", {{"status", "valid"}, {"type", "Map"}, {"game_version", "1.1.4217"}, {"mod_version", "1"}},
        "mapsrc", 7, "preview.png");
    writeFile("mods/a/localization.csv", "\"ID\",\"shortCode\",\"en\"\n");
    writeFile("mods/a/version.txt", "1.1.4217\r\n1");
    writeFile("mods/a/options.lua", "return {hard = {type = 'boolean', default = false, index = 1, name = 'Hard'}}\n");
    UserSettings::setValue("ModList", "a");
    mainLoopPass();

    // Modifications, then the workshop: the map's row shows its preview; subscribing installs it.
    WindowMenu* menu = WindowManager::getInstance()->getMenuWindow();
    click(menu->getRoot()->getChild("Modifications"));
    WindowInstalledMods* mods = menu->getModsWindow();
    ASSERT_TRUE(mods->getRoot()->isVisible());
    ASSERT_EQ(mods->getRows().size(), 1u);
    click(mods->get("browseWorkshopButton"));
    WindowBrowseWorkshop* browse = mods->getBrowseWindow();
    ASSERT_TRUE(browse->getRoot()->isVisible());
    ASSERT_TRUE(passUntil([browse] { return browse->itemViews.size() == 1; }));
    WorkshopItemView* row = browse->itemViews[0];
    EXPECT_EQ(row->item.id, map);
    const std::string preview = row->item.previewUrl;
    ASSERT_TRUE(passUntil([row, &preview] { return row->previewImage->getProperty("StretchedImage") == preview; }));
    click(row->subscribeButton);
    ASSERT_TRUE(passUntil([row, map] {
        return row->unsubscribeButton->isVisible() && fs::is_regular_file("maps/" + std::to_string(map) + "/__sync");
    }));
    click(browse->get("okButton"));
    EXPECT_FALSE(browse->getRoot()->isVisible());
    ASSERT_TRUE(mods->getRoot()->isVisible());

    // A new mod from the my-workshop window.
    click(mods->get("myWorkshopButton"));
    WindowMyWorkshop* mine = mods->getMyWorkshopWindow();
    ASSERT_TRUE(mine->getRoot()->isVisible());
    for (int i = 0; i < 20; ++i)
        mainLoopPass();
    click(mine->get("createButton"));
    WindowNewMod* newMod = mine->getNewModWindow();
    ASSERT_TRUE(newMod->getRoot()->isVisible());
    type(newMod->get("titleEditbox"), "Pond");
    type(newMod->get("descriptionEditbox"), "Round");
    click(newMod->get("createButton"));
    ASSERT_TRUE(passUntil([mine] { return mine->getRecords().size() == 1; }));
    EXPECT_EQ(mine->getRecords()[0].title, "Pond");
    EXPECT_TRUE(fs::is_regular_file("mods/" + std::to_string(mine->getRecords()[0].id) + "/localization.csv"));
    click(mine->get("__auto_close__"));
    ASSERT_TRUE(mods->getRoot()->isVisible());

    // The installed mod's option, changed and stored.
    ASSERT_GE(mods->getRows().size(), 1u);
    WorkshopItemView* modRow = nullptr;
    for (const auto& view : mods->getRows())
        if (view->item.folderName == "a")
            modRow = view.get();
    ASSERT_NE(modRow, nullptr);
    click(modRow->optionsButton);
    WindowModOptions* options = mods->getModOptionsWindow();
    ASSERT_TRUE(options->getRoot()->isVisible());
    ASSERT_EQ(options->getOptions().size(), 1u);
    click(options->getOptions()[0].getCheckbox());
    click(options->get("okButton"));
    EXPECT_EQ(UserSettings::getValue("ModOptions_a", ""), "{hard = true}");

    // Switched off: loading a save that needs it shows the warning, and nothing loads.
    ASSERT_TRUE(modRow->item.isActive);
    click(modRow->activeCheckbox);
    EXPECT_FALSE(modRow->item.isActive);
    click(mods->get("okButton"));
    EXPECT_FALSE(mods->getRoot()->isVisible());
    EXPECT_EQ(UserSettings::getValue("ModList", ""), "");

    // The new-game window offers the subscribed map.
    click(menu->getRoot()->getChild("New"));
    WindowNewGame* newGame = menu->getNewGameWindow();
    ASSERT_TRUE(newGame->getRoot()->isVisible());
    auto* maps = static_cast<CEGUI::Combobox*>(newGame->getRoot()->getChildRecursive("map_cmb"));
    EXPECT_EQ(maps->getItemCount(), 2u);
    newGame->getRoot()->hide();
    mainLoopPass();

    writeSaveNeeding("a");
    click(menu->getRoot()->getChild("Load"));
    WindowLevel* level = menu->getLevelWindow();
    ASSERT_TRUE(passUntil([level] { return level->getList()->getItemCount() > 0; }));
    ASSERT_EQ(level->getSelectedFileName(), "Modded");
    click(level->getRoot()->getChildRecursive("load"));
    WindowModWarning* warning = level->getModWarning();
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(warning->getRoot()->isVisible());
    EXPECT_EQ(warning->getMode(), WindowModWarning::MODE_DISABLED);
    EXPECT_EQ(warning->getModList()->getItemCount(), 1u);
    EXPECT_EQ(getGameState(), 1);
    click(warning->get("__auto_close__"));
    EXPECT_EQ(getGameState(), 1);
}

} // namespace workshopxvfbtest
