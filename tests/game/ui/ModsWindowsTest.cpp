// The mods windows over the built packs and the offline store: the installed-mods list and
// "ModList", a mod's options window, the player's workshop items with the new-mod window, and
// the warning before loading a save whose mods are missing or disabled.
#include "tests/support/SaveFileWriter.h"
#include "MenuTestSupport.h"

#include <game/app/UserSettings.h>
#include <game/frame/Coroutines.h>
#include <game/save/SaveFileHeader.h>
#include <game/script/GameLuaMachine.h>
#include <game/store/Steam.h>
#include <game/store/WindowBrowseWorkshop.h>
#include <game/store/WindowInstalledMods.h>
#include <game/store/WindowModOptions.h>
#include <game/store/WindowModWarning.h>
#include <game/store/WindowMyWorkshop.h>
#include <game/store/WindowNewMod.h>
#include <game/store/WorkshopItemView.h>
#include <game/store/Workshop.h>
#include <game/ui/WindowDialog.h>
#include <game/ui/WindowLevel.h>

#include <engine/core/StringUtils.h>
#include <engine/jobs/AsyncJob.h>
#include <engine/render/Graphics.h>
#include <engine/render/RenderDevice.h>
#include <plat/testing/config.h>
#include <plat/testing/store.h>

#include <lua.hpp>

#include <CEGUI/widgets/ComboDropList.h>
#include <CEGUI/widgets/Combobox.h>
#include <CEGUI/widgets/Editbox.h>
#include <CEGUI/widgets/ItemEntry.h>
#include <CEGUI/widgets/ItemListbox.h>
#include <CEGUI/widgets/ToggleButton.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <fstream>
#include <string>
#include <vector>

namespace modswindowstest {

namespace fs = std::filesystem;

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// An installed mod: its folder with "localization.csv" (and a version file).
void installMod(const std::string& id, const std::string& gameVersion = "1.1.4217") {
    writeFile("mods/" + id + "/localization.csv", "\"ID\",\"shortCode\",\"en\"\n");
    writeFile("mods/" + id + "/version.txt", gameVersion + "\r\n1");
}

class ModsWindowTest : public menutest::MenuTest {
protected:
    void SetUp() override {
        // The menu asks the store whether it has mods: the offline store is there first.
        plat::testing::setConfig("BRK_STORE_DIR", (fs::current_path() / "store").string());
        fs::create_directories("store");
        fs::copy_file(std::string(BRK_SOURCE_DIR) + "/data/store/schema.txt", "store/schema.txt",
                      fs::copy_options::overwrite_existing);
        QNL::Steam::destroyInstance();
        QNL::Steam::getInstance();
        menutest::MenuTest::SetUp();
        fs::copy_file(BRK_PACKS_DIR "/scripts.pak", "scripts.pak", fs::copy_options::overwrite_existing);
        int checksum = 0;
        ASSERT_EQ(Trove::get()->AddFolder(L"scripts.pak", L"scripts", checksum), TROVE_OK);
    }
    void TearDown() override {
        menutest::MenuTest::TearDown();
        QNL::clearCoroutines();
        QNL::Workshop::destroyInstance();
        QNL::Steam::destroyInstance();
        SteamAPI_Shutdown();
        QNL::GameLuaMachine::destroyInstance();
        QNL::GameLuaMachine::setExtraMods({});
        QNL::UserSettings::clear();
        plat::testing::vfs::unmount("scripts.pak");
        plat::testing::resetConfig();
    }
    // Between-frames updates: routines, the store's pump, then the windows' update.
    static void frames(int count = 20) {
        for (int i = 0; i < count; ++i) {
            QNL::updateCoroutines();
            QNL::Steam::getInstance()->interframeUpdate();
            QNL::WindowManager::getInstance()->update();
        }
    }
    // The load window over one save that recorded the mods given, that save selected.
    QNL::WindowLevel* openSaveList(const std::vector<std::string>& ids);
    std::string pending() const { return QNL::WindowManager::getInstance()->getPendingMessage(); }
    // Shows the pending message as a frame does and closes its dialog.
    static void clearPending() {
        QNL::WindowManager* manager = QNL::WindowManager::getInstance();
        manager->showDialogOK();
        if (manager->getDialogWindow())
            manager->getDialogWindow()->getRoot()->hide();
    }
    static std::vector<std::string> texts(CEGUI::ItemListbox* list) {
        std::vector<std::string> out;
        for (size_t i = 0; i < list->getItemCount(); ++i)
            out.push_back(list->getItemFromIndex(i)->getText().c_str());
        return out;
    }
};

TEST_F(ModsWindowTest, installedModsListTheEnabledFirstAndOkStoresTheNewOrder) {
    for (const char* id : {"a", "b", "c"})
        installMod(id);
    fs::create_directories("mods/nolocal");
    QNL::UserSettings::setValue("ModList", "x|b|nolocal");
    ASSERT_TRUE(menuButton("Modifications")->isVisible());
    guitest::clickOn(menuButton("Modifications"));
    QNL::WindowInstalledMods* window = menuWindow()->getModsWindow();
    ASSERT_TRUE(window->getRoot()->isVisible());
    const auto& rows = window->getRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->item.folderName, "b");
    EXPECT_TRUE(rows[0]->item.isActive);
    std::vector<std::string> rest{rows[1]->item.folderName, rows[2]->item.folderName};
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(rest, (std::vector<std::string>{"a", "c"}));
    EXPECT_FALSE(rows[1]->item.isActive);
    // Move buttons: the ends are disabled, the middle row's carry 0 (up) and 1 (down).
    CEGUI::Window* middle = rows[1]->rootWindow;
    EXPECT_TRUE(rows[0]->rootWindow->getChildRecursive("upButton")->isDisabled());
    EXPECT_TRUE(rows[2]->rootWindow->getChildRecursive("downButton")->isDisabled());
    EXPECT_EQ(middle->getChildRecursive("upButton")->getUserString("index"), "0");
    EXPECT_EQ(middle->getChildRecursive("downButton")->getUserString("index"), "1");

    // Enabling the second row's mod, moving the first down: the records move, not the rows.
    const std::string second = rows[1]->item.folderName;
    // A real click toggles the box on the button's release, then raises the click.
    auto* checkbox = static_cast<CEGUI::ToggleButton*>(middle->getChildRecursive("activeCheckbox"));
    checkbox->setSelected(true);
    guitest::clickOn(checkbox);
    ASSERT_TRUE(rows[1]->item.isActive);
    guitest::clickOn(rows[0]->rootWindow->getChildRecursive("downButton"));
    EXPECT_EQ(rows[0]->item.folderName, second);
    EXPECT_EQ(rows[1]->item.folderName, "b");
    EXPECT_TRUE(static_cast<CEGUI::ToggleButton*>(rows[1]->rootWindow->getChildRecursive("activeCheckbox"))->isSelected());
    guitest::clickOn(window->get("okButton"));
    EXPECT_FALSE(window->getRoot()->isVisible());
    EXPECT_EQ(QNL::UserSettings::getValue("ModList", ""), second + "|b");
}

TEST_F(ModsWindowTest, modOptionsShowTheStoredValuesOverTheDefaultsAndOkAndDefaultStoreThem) {
    installMod("m");
    writeFile("mods/m/options.lua", "return {\n"
                                    " hard = {type = 'boolean', default = false, index = 1, name = 'Hard'},\n"
                                    " count = {type = 'int', default = 5, index = 3},\n"
                                    " speed = {type = 'number', default = 0.5, index = 2},\n"
                                    " label = {type = 'string', default = 'abc', index = 4},\n"
                                    " mode = {type = 'enum', default = 3, values = {'x', 'y', 'z'}, index = 5},\n"
                                    " pick = {type = 'enum', default = 4, values = {'p', 'q'}, index = 6},\n"
                                    " odd = {type = 'colour', index = 7},\n"
                                    "}\n");
    QNL::UserSettings::setValue("ModOptions_m", "{count = 7,mode = 1,gone = 4}");
    QNL::WindowInstalledMods* mods = menuWindow()->openModsWindow();
    ASSERT_EQ(mods->getRows().size(), 1u);
    CEGUI::Window* optionsButton = mods->getRows()[0]->rootWindow->getChildRecursive("optionsButton");
    ASSERT_FALSE(optionsButton->isDisabled());
    guitest::clickOn(optionsButton);
    QNL::WindowModOptions* window = mods->getModOptionsWindow();
    ASSERT_TRUE(window->getRoot()->isVisible());
    EXPECT_EQ(pending(), "");
    ASSERT_EQ(window->getOptions().size(), 7u);
    for (const QNL::ModOption& option : window->getOptions()) {
        // An option of an unknown type has no row and no text.
        if (option.key == "odd") {
            EXPECT_EQ(option.widget, nullptr);
            continue;
        }
        ASSERT_NE(option.widget, nullptr) << option.key;
        EXPECT_EQ(option.widget->getPosition().d_y.d_offset, 25.0f * float(option.index) - 25.0f) << option.key;
        if (option.key == "hard") {
            EXPECT_EQ(option.widget->getChild("caption")->getText(), "Hard");
        }
        if (option.key == "count") {
            EXPECT_EQ(option.getEditbox()->getText(), "7");
        }
        if (option.key == "speed") {
            EXPECT_EQ(option.getEditbox()->getText(), "0.5");
        }
        if (option.key == "label") {
            EXPECT_EQ(option.getEditbox()->getText(), "abc");
        }
        if (option.key == "mode") {
            EXPECT_EQ(option.getCombobox()->getSelectedItem()->getText(), "x");
            // The open list is not cut off by its 25-pixel row: it lies over the rows below.
            CEGUI::Combobox* box = option.getCombobox();
            box->showDropList();
            const CEGUI::Window* list = box->getDropList();
            const float shown = list->getOuterRectClipper().getHeight(),
                        whole = list->getUnclippedOuterRect().get().getHeight();
            EXPECT_GT(whole, 25.0f);
            EXPECT_FLOAT_EQ(shown, whole);
            box->hideDropList();
        }
        // A default beyond the items selects none; the placed row then shows the first.
        if (option.key == "pick") {
            EXPECT_EQ(option.getCombobox()->getSelectedItem()->getText(), "p");
        }
    }
    // OK stores the rows in the order "options.lua" yielded them; Default stores "{}".
    for (const QNL::ModOption& option : window->getOptions())
        if (option.key == "hard")
            option.getCheckbox()->setSelected(true);
    std::string expected = "{";
    for (const QNL::ModOption& option : window->getOptions()) {
        const std::map<std::string, std::string> values{{"hard", "true"},      {"count", "7"},
                                                        {"speed", "0.500000"}, {"label", "\"abc\""},
                                                        {"mode", "1"},         {"pick", "1"}};
        if (option.key == "odd")
            continue;
        expected += (expected.size() > 1 ? "," : "") + option.key + " = " + values.at(option.key);
    }
    guitest::clickOn(window->get("okButton"));
    EXPECT_FALSE(window->getRoot()->isVisible());
    EXPECT_EQ(QNL::UserSettings::getValue("ModOptions_m", ""), expected + "}");
    window->show();
    guitest::clickOn(window->get("defaultButton"));
    EXPECT_EQ(QNL::UserSettings::getValue("ModOptions_m", ""), "{}");
    for (const QNL::ModOption& option : window->getOptions())
        if (option.key == "mode") {
            EXPECT_EQ(option.getCombobox()->getSelectedItem()->getText(), "z");
        }
    window->getRoot()->hide();

    // A mod without options: the message says so and no row is left.
    window->setModId("nothing");
    EXPECT_EQ(pending(), "Options file not exist");
    EXPECT_TRUE(window->getOptions().empty());

    // Keys whose rows would bear one name, or a name that reads as a path to another row's
    // child, all get their rows.
    installMod("keys");
    writeFile("mods/keys/options.lua", "return {\n"
                                       " ['a/b'] = {type = 'int', default = 1, index = 1},\n"
                                       " a_b = {type = 'int', default = 2, index = 2},\n"
                                       " ['a_b/value'] = {type = 'int', default = 3, index = 3},\n"
                                       "}\n");
    window->setModId("keys");
    ASSERT_EQ(window->getOptions().size(), 3u);
    for (const QNL::ModOption& option : window->getOptions()) {
        ASSERT_NE(option.widget, nullptr) << option.key;
        EXPECT_EQ(option.widget->getParent(), window->get("options")) << option.key;
    }

    // A stored table whose look-ups raise (the scripts' function replaced by a mod's) is read
    // raw: nothing raises out of the window, and the defaults show.
    installMod("trap");
    writeFile("mods/trap/options.lua", "function stringToTable() return setmetatable({}, "
                                       "{__index = function() error('trapped') end}) end\n"
                                       "return {n = {type = 'int', default = 4, index = 1}}\n");
    clearPending();
    window->setModId("trap");
    EXPECT_EQ(pending(), "");
    ASSERT_EQ(window->getOptions().size(), 1u);
    EXPECT_EQ(window->getOptions()[0].toString(), "n = 4");
    // Nor do globals whose look-up of a missing name raises.
    writeFile("mods/trap/options.lua", "stringToTable = nil\n"
                                       "setmetatable(_G, {__index = function(_, k) error('strict ' .. k) end})\n"
                                       "return {n = {type = 'int', default = 4, index = 1}}\n");
    window->setModId("trap");
    EXPECT_EQ(pending(), "lua error");
    EXPECT_EQ(window->getOptions().size(), 1u);
    // The engine's own calls look globals up as they are: the metatable goes.
    ASSERT_EQ(luaL_dostring(QNL::GameLuaMachine::getInstance()->getMainState(), "setmetatable(_G, nil)"), 0);
}

TEST_F(ModsWindowTest, aNewModIsCreatedListedPublishedAndDeletedFromMyWorkshop) {
    QNL::WindowInstalledMods* mods = menuWindow()->openModsWindow();
    guitest::clickOn(mods->get("myWorkshopButton"));
    QNL::WindowMyWorkshop* window = mods->getMyWorkshopWindow();
    ASSERT_TRUE(window->getRoot()->isVisible());
    EXPECT_FALSE(mods->getRoot()->isVisible());
    frames();
    EXPECT_EQ(window->getList()->getItemCount(), 0u);
    EXPECT_TRUE(window->get("deleteButton")->isDisabled());
    EXPECT_FALSE(window->get("unpublishButton")->isVisible());

    guitest::clickOn(window->get("createButton"));
    QNL::WindowNewMod* newMod = window->getNewModWindow();
    ASSERT_TRUE(newMod->getRoot()->isVisible());
    EXPECT_EQ(newMod->getTypeCombobox()->getSelectedItem()->getID(), 1u);
    EXPECT_EQ(newMod->getTypeCombobox()->getItemCount(), 3u);
    newMod->get("titleEditbox")->setText("   ");
    newMod->get("descriptionEditbox")->setText("Round");
    guitest::clickOn(newMod->get("createButton"));
    EXPECT_EQ(pending(), "@TitleDescCanNotBeEmpty@");
    EXPECT_FALSE(newMod->getRoot()->isDisabled());
    clearPending();

    newMod->get("titleEditbox")->setText(" Mill Pond ");
    guitest::clickOn(newMod->get("createButton"));
    frames();
    EXPECT_EQ(pending(), "");
    EXPECT_FALSE(newMod->getRoot()->isVisible());
    ASSERT_EQ(window->getRecords().size(), 1u);
    const QNL::WorkshopItem record = window->getRecords()[0];
    EXPECT_EQ(record.title, " Mill Pond ");
    EXPECT_TRUE(fs::is_regular_file("mods/" + std::to_string(record.id) + "/localization.csv"));
    CEGUI::ItemEntry* row = window->getList()->getItemFromIndex(0);
    EXPECT_EQ(row->getText(), std::to_string(record.id) + "  Mill Pond ");
    EXPECT_EQ(row->getProperty("Year"), "");
    EXPECT_EQ(std::string(row->getProperty("Datetime").c_str()).find("  "), 10u);

    // Publishing redraws the selected row only; the buttons follow.
    row->setSelected(true);
    EXPECT_FALSE(window->get("publishButton")->isDisabled());
    guitest::clickOn(window->get("publishButton"));
    frames();
    EXPECT_EQ(row->getProperty("Year"), "Public");
    EXPECT_FALSE(window->get("publishButton")->isVisible());
    EXPECT_TRUE(window->get("unpublishButton")->isVisible());

    // Deleting asks first; on yes the local folder goes and the list is queried again.
    guitest::clickOn(window->get("deleteButton"));
    ASSERT_TRUE(question()->isVisible());
    guitest::clickOn(question()->getChild("btn_left"));
    QNL::WindowConfirmation::checkResult();
    frames();
    EXPECT_FALSE(fs::exists("mods/" + std::to_string(record.id)));
    EXPECT_EQ(window->getList()->getItemCount(), 0u);

    // Closing goes back to the installed-mods window.
    guitest::clickOn(window->get("__auto_close__"));
    EXPECT_FALSE(window->getRoot()->isVisible());
    EXPECT_TRUE(mods->getRoot()->isVisible());
}

// A save listed in the load window that recorded the mods given.
void writeSaveWithMods(const std::vector<std::string>& ids) {
    std::string xml = "<info time=\"0\" city_name=\"Modded\"><mod_info>";
    for (const std::string& id : ids)
        xml += "<m id=\"" + id + "\" gameVersion=\"1.1.4217\" modVersion=\"1\"/>";
    xml += "</mod_info></info>";
    testsupport::writeSaveFile("save/Modded.lvl", xml);
}

QNL::WindowLevel* ModsWindowTest::openSaveList(const std::vector<std::string>& ids) {
    // Opened while the folder is empty: its jobs then run where they are posted.
    QNL::WindowLevel* level = menuWindow()->openLevelWindow(true);
    level->postJob = [](const std::shared_ptr<QNL::AsyncJob>& job) { job->execute(); };
    writeSaveWithMods(ids);
    level->refreshLevels();
    level->refreshMode();
    for (int i = 0; i < 20; ++i)
        level->onUpdate();
    level->onSelectionChanged();
    return level;
}

TEST_F(ModsWindowTest, aSaveNeedingMissingAndDisabledModsWarnsForEachBeforeItLoads) {
    installMod("a");
    QNL::UserSettings::setValue("ModList", "");
    QNL::WindowLevel* level = openSaveList({"77", "a"});
    ASSERT_EQ(level->getSelectedFileName(), "Modded");

    level->acceptSelection();
    QNL::WindowModWarning* missing = level->getModWarning();
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getMode(), QNL::WindowModWarning::MODE_MISSING);
    EXPECT_FALSE(missing->get("enableAlwaysButton")->isVisible());
    EXPECT_EQ(std::string(missing->get("enableButton")->getText().c_str()), translated(L"@InstallMissingMods@"));
    EXPECT_EQ(texts(missing->getModList()), (std::vector<std::string>{"77"}));
    EXPECT_EQ(QNL::getGameState(), 1);

    // Installing an item the store does not know fails: the message shows, the window stays.
    guitest::clickOn(missing->get("enableButton"));
    frames();
    ASSERT_EQ(level->getModWarning(), missing);
    EXPECT_FALSE(missing->getRoot()->isDisabled());
    EXPECT_FALSE(pending().empty());
    clearPending();

    // Continue skips the missing mods and warns of the disabled one, by its title.
    guitest::clickOn(missing->get("continueButton"));
    QNL::WindowModWarning* disabled = level->getModWarning();
    ASSERT_NE(disabled, nullptr);
    ASSERT_NE(disabled, missing);
    EXPECT_EQ(disabled->getMode(), QNL::WindowModWarning::MODE_DISABLED);
    EXPECT_EQ(texts(disabled->getModList()), (std::vector<std::string>{translated(L"@a:title@")}));
    EXPECT_EQ(QNL::getGameState(), 1);
    frames(1);
    EXPECT_TRUE(QNL::WindowManager::getInstance()->getClosingWindows().empty());

    // Enable always appends it to "ModList" and loads without further checks.
    QNL::UserSettings::setValue("ModList", "z");
    guitest::clickOn(disabled->get("enableAlwaysButton"));
    EXPECT_EQ(QNL::UserSettings::getValue("ModList", ""), "z|a");
    EXPECT_EQ(level->getModWarning(), nullptr);
    EXPECT_EQ(QNL::Game::instance().getGameInfo().levelPath, L"save//Modded.lvl");
    EXPECT_EQ(QNL::getGameState(), 3);
}

TEST_F(ModsWindowTest, enablingForOneGameHandsTheModsToTheNextSessionAndClosingLoadsNothing) {
    installMod("a");
    QNL::WindowLevel* level = openSaveList({"a"});

    level->startLoad(0);
    ASSERT_NE(level->getModWarning(), nullptr);
    guitest::clickOn(level->getModWarning()->get("__auto_close__"));
    EXPECT_EQ(level->getModWarning(), nullptr);
    EXPECT_EQ(QNL::getGameState(), 1);

    level->startLoad(0);
    guitest::clickOn(level->getModWarning()->get("enableButton"));
    EXPECT_EQ(QNL::GameLuaMachine::extraMods, (std::vector<std::string>{"a"}));
    EXPECT_EQ(QNL::UserSettings::getValue("ModList", ""), "");
    EXPECT_EQ(QNL::getGameState(), 3);
}

TEST_F(ModsWindowTest, aSavesModIdThatIsNoFolderNameIsSkippedWhenEnabled) {
    installMod("a");
    QNL::UserSettings::setValue("ModList", "");
    QNL::WindowLevel* level = openSaveList({"a/../a", "a"});
    level->startLoad(0);
    ASSERT_NE(level->getModWarning(), nullptr);
    ASSERT_EQ(level->getModWarning()->getMode(), QNL::WindowModWarning::MODE_DISABLED);
    guitest::clickOn(level->getModWarning()->get("enableButton"));
    EXPECT_EQ(QNL::GameLuaMachine::extraMods, (std::vector<std::string>{"a"}));

    level->startLoad(0);
    ASSERT_NE(level->getModWarning(), nullptr);
    guitest::clickOn(level->getModWarning()->get("enableAlwaysButton"));
    EXPECT_EQ(QNL::UserSettings::getValue("ModList", ""), "a");
}

} // namespace modswindowstest

namespace modswindowstest {

// The GUI reads markup in text, and a font it lacks throws when the text is drawn: a save's
// mod ids and an item's title are listed as they are.
TEST_F(ModsWindowTest, markupInASavesModIdsIsListedAsItIs) {
    QNL::UserSettings::setValue("ModList", "");
    QNL::WindowLevel* level = openSaveList({"[font='NoSuchFont']9"});
    level->acceptSelection();
    QNL::WindowModWarning* missing = level->getModWarning();
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(texts(missing->getModList()), (std::vector<std::string>{"[font='NoSuchFont']9"}));
    EXPECT_NO_THROW(guitest::context().draw());
}

TEST_F(ModsWindowTest, markupInAnItemsTitleAndAModsErrorIsShownAsItIs) {
    installMod("m");
    writeFile("mods/m/options.lua", "error(\"[font='NoSuchFont']broken\", 0)\n");
    QNL::WindowInstalledMods* mods = menuWindow()->openModsWindow();
    mods->openOptions("m");
    EXPECT_EQ(pending(), "\\[font='NoSuchFont']broken");
    QNL::WindowManager::getInstance()->showDialogOK();
    ASSERT_NE(QNL::WindowManager::getInstance()->getDialogWindow(), nullptr);
    EXPECT_NO_THROW(guitest::context().draw());
    QNL::WindowManager::getInstance()->getDialogWindow()->getRoot()->hide();
    mods->getModOptionsWindow()->getRoot()->hide();

    guitest::clickOn(mods->get("myWorkshopButton"));
    QNL::WindowMyWorkshop* window = mods->getMyWorkshopWindow();
    frames();
    guitest::clickOn(window->get("createButton"));
    QNL::WindowNewMod* newMod = window->getNewModWindow();
    newMod->get("titleEditbox")->setText("[font='NoSuchFont']Pond");
    newMod->get("descriptionEditbox")->setText("Round");
    guitest::clickOn(newMod->get("createButton"));
    frames();
    ASSERT_EQ(window->getList()->getItemCount(), 1u);
    const std::string id = std::to_string(window->getRecords()[0].id);
    EXPECT_EQ(window->getList()->getItemFromIndex(0)->getText(), id + " [font='NoSuchFont']Pond");
    EXPECT_NO_THROW(guitest::context().draw());
}

TEST_F(ModsWindowTest, installingAMissingModThatStillDownloadsSaysSoAndLoadsNothing) {
    writeFile("upload/localization.csv", "\"ID\",\"shortCode\",\"en\"\n");
    writeFile("upload/version.txt", "1.1.4217\r\n1");
    const PublishedFileId_t id = plat::testing::store::publishItem(
        "Mill", {{"status", "valid"}, {"type", "Modification"}, {"game_version", "1.1.4217"}, {"mod_version", "1"}},
        "upload");
    fs::remove_all("upload");
    const std::string modId = std::to_string(id);
    QNL::WindowLevel* level = openSaveList({modId});
    level->startLoad(0);
    QNL::WindowModWarning* missing = level->getModWarning();
    ASSERT_NE(missing, nullptr);
    ASSERT_EQ(missing->getMode(), QNL::WindowModWarning::MODE_MISSING);
    guitest::clickOn(missing->get("enableButton"));
    frames();
    // Subscribed, but the copy arrives after the request ended: the player loads again later.
    EXPECT_EQ(level->getModWarning(), nullptr);
    EXPECT_EQ(pending(), "@DownloadInProgress@");
    EXPECT_EQ(QNL::getGameState(), 1);
    // The browse window shows the subscribed mods.
    QNL::WindowBrowseWorkshop* browse = menuWindow()->getModsWindow()->getBrowseWindow();
    EXPECT_TRUE(browse->getRoot()->isVisible());
    EXPECT_EQ(browse->modType, 1);
    EXPECT_EQ(browse->browseType, 2);
    // Installed then, but not named by "ModList": the next load warns of it as disabled.
    ASSERT_TRUE(fs::is_directory("mods/" + modId));
    level->startLoad(0);
    ASSERT_NE(level->getModWarning(), nullptr);
    EXPECT_EQ(level->getModWarning()->getMode(), QNL::WindowModWarning::MODE_DISABLED);
}

} // namespace modswindowstest

namespace modswindowstest {

// The GUI drawn over a view of the issue's window size, read back as RGBA words.
std::vector<uint32_t> drawnView(int width, int height) {
    QNL::RenderDevice* device = QNL::Graphics::getInstance()->getRenderDevice(0).get();
    device->setRenderTarget(guitest::viewTarget());
    device->clearTexture(guitest::viewTarget(), D3DXVECTOR4(0, 0, 0, 1));
    GUI::Manager::getInstance()->render();
    unsigned columns = 0;
    std::vector<uint32_t> pixels = guitest::readPixels(device, guitest::viewTarget()->getResource(), &columns);
    EXPECT_EQ(columns, unsigned(width));
    EXPECT_EQ(pixels.size(), size_t(width) * size_t(height));
    return pixels;
}

TEST_F(ModsWindowTest, anEnumOptionsOpenListLiesOverTheRowsBelowItsRow) {
    constexpr int width = 1264, height = 681;
    guitest::bindViewTarget(width, height);
    // The later tests draw on the small target the GUI started with.
    struct SmallTargetAfter {
        ~SmallTargetAfter() { guitest::bindViewTarget(64, 36); }
    } smallTargetAfter;
    GUI::Manager::getInstance()->setViewSize(width, height);
    // The same enum row first; below it four rows of other options in one mod, nothing in the
    // other.
    const std::string enumRow = " mode = {type = 'enum', default = 1, values = {'x', 'y', 'z'}, index = 1},\n";
    installMod("rows");
    writeFile("mods/rows/options.lua", "return {\n" + enumRow +
                                           " count = {type = 'int', default = 5, index = 2},\n"
                                           " speed = {type = 'number', default = 0.5, index = 3},\n"
                                           " label = {type = 'string', default = 'abc', index = 4},\n"
                                           " hard = {type = 'boolean', default = true, index = 5},\n"
                                           "}\n");
    installMod("alone");
    writeFile("mods/alone/options.lua", "return {\n" + enumRow + "}\n");
    QNL::WindowInstalledMods* mods = menuWindow()->openModsWindow();
    ASSERT_EQ(mods->getRows().size(), 2u);
    guitest::clickOn(mods->getRows()[0]->rootWindow->getChildRecursive("optionsButton"));
    QNL::WindowModOptions* window = mods->getModOptionsWindow();
    ASSERT_TRUE(window->getRoot()->isVisible());

    struct Open {
        std::vector<uint32_t> pixels;
        CEGUI::Rectf row, list;
    };
    const auto openList = [&](const std::string& mod) {
        window->setModId(mod);
        const auto option = std::find_if(window->getOptions().begin(), window->getOptions().end(),
                                         [](const QNL::ModOption& o) { return o.key == "mode"; });
        EXPECT_NE(option, window->getOptions().end()) << mod;
        Open open;
        if (option == window->getOptions().end())
            return open;
        CEGUI::Combobox* box = option->getCombobox();
        box->showDropList();
        open.pixels = drawnView(width, height);
        open.row = option->widget->getUnclippedOuterRect().get();
        open.list = box->getDropList()->getUnclippedOuterRect().get();
        // A click on the list's lower part, over the rows below, reaches the list.
        const CEGUI::Vector2f point((open.list.left() + open.list.right()) / 2.0f, open.list.bottom() - 8.0f);
        const CEGUI::Window* hit = guitest::context().getRootWindow()->getTargetChildAtPosition(point);
        EXPECT_TRUE(hit && (hit == box->getDropList() || hit->isAncestor(box->getDropList())))
            << mod << ": " << (hit ? hit->getNamePath().c_str() : "nothing");
        box->hideDropList();
        return open;
    };
    const Open over = openList("rows"), alone = openList("alone");
    ASSERT_FALSE(over.pixels.empty());
    ASSERT_FALSE(alone.pixels.empty());
    EXPECT_EQ(over.list, alone.list);
    // The list reaches well below its 25-pixel row, inside the view.
    EXPECT_FLOAT_EQ(over.row.getHeight(), 25.0f);
    EXPECT_GT(over.list.bottom(), over.row.bottom() + 50.0f);
    ASSERT_LE(over.list.bottom(), float(height));
    // Where it lies below its row, the open list looks the same over the other rows as over
    // nothing: they are neither drawn over it nor showing through. The frame's cut corners
    // (4 pixels) let what lies below show.
    size_t compared = 0, differing = 0;
    const int left = int(std::ceil(over.list.left())), right = int(over.list.right()), bottom = int(over.list.bottom());
    for (int y = int(std::ceil(over.row.bottom())); y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            if (y >= bottom - 4 && (x < left + 4 || x >= right - 4))
                continue;
            const size_t at = size_t(y) * width + size_t(x);
            ++compared;
            differing += over.pixels[at] != alone.pixels[at];
        }
    EXPECT_GT(compared, 5000u);
    EXPECT_EQ(differing, 0u) << "of " << compared;
}

} // namespace modswindowstest
