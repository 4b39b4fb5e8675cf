// The save and load window over the built packs: the list of the save folder (newest first,
// autosaves marked, unreadable files left out, a new file seen at the next poll), the case of
// the listed names kept for loading and deleting, and the language window.
#include "MenuTestSupport.h"
#include "tests/support/SaveFileWriter.h"

#include <game/app/SoundEngine.h>
#include <game/app/UserSettings.h>
#include <game/config/GameInfo.h>
#include <game/input/GameInput.h>
#include <game/map/GameMap.h>
#include <game/save/SaveFileHeader.h>
#include <game/ui/SaveFolder.h>
#include <game/ui/SaveScreenshot.h>
#include <game/ui/WindowConfirmation.h>
#include <game/ui/WindowDialog.h>
#include <game/ui/WindowLanguage.h>
#include <game/ui/WindowLevel.h>
#include <game/world/GameTime.h>

#include <engine/core/StringUtils.h>
#include <engine/gui/GUIManager.h>
#include <engine/jobs/AsyncJob.h>

#include <CEGUI/Animation.h>
#include <CEGUI/AnimationInstance.h>
#include <CEGUI/Font.h>
#include <CEGUI/widgets/ItemEntry.h>
#include <CEGUI/widgets/ItemListbox.h>
#include <CEGUI/widgets/RadioButton.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace saveloadtest {

namespace fs = std::filesystem;

// A save file with a header of the current version and its information document; the
// picture is 4 bytes unless given, with its size in the document when given.
void writeSave(const std::string& fileName, const std::string& city, uint64_t gameTime, int hoursAgo,
               const std::string& picture = "\1\2\3\4", const std::string& pictureSize = "") {
    const std::string xml = "<info time=\"" + std::to_string(gameTime) + "\" city_name=\"" + city +
                            "\" students=\"3\" childrens=\"4\" adults=\"5\" " + pictureSize + "/>";
    const std::string path = "save/" + fileName;
    testsupport::writeSaveFile(path, xml, picture);
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(hoursAgo));
}

class SaveLoadWindowTest : public menutest::MenuTest {
protected:
    void TearDown() override {
        QNL::GameTime::destroyInstance();
        menutest::MenuTest::TearDown();
        // The selection sound made the sound engine.
        QNL::SoundEngine::destroyInstance();
    }

    // The window opened from the menu while the folder is empty (so nothing is posted yet),
    // its jobs then run where they are posted.
    QNL::WindowLevel* openWindow(bool load) {
        QNL::WindowLevel* window = menuWindow()->openLevelWindow(load);
        window->postJob = [](const std::shared_ptr<QNL::AsyncJob>& job) { job->execute(); };
        return window;
    }
    // Rebuilds in the window's mode and moves every entry into the list.
    void rebuild(QNL::WindowLevel* window) {
        window->refreshLevels();
        window->refreshMode();
        fill(window);
    }
    void fill(QNL::WindowLevel* window) {
        for (int i = 0; i < 20; ++i)
            window->onUpdate();
    }
    static std::vector<std::string> rows(QNL::WindowLevel* window, const char* what) {
        std::vector<std::string> texts;
        CEGUI::ItemListbox* list = window->getList();
        for (size_t i = 0; i < list->getItemCount(); ++i) {
            CEGUI::ItemEntry* row = list->getItemFromIndex(i);
            if (std::string(what) == "text")
                texts.push_back(row->getText().c_str());
            else
                texts.push_back(row->isUserStringDefined(what) ? row->getUserString(what).c_str() : "");
        }
        return texts;
    }
    static void select(QNL::WindowLevel* window, const std::string& fileName) {
        CEGUI::ItemListbox* list = window->getList();
        for (size_t i = 0; i < list->getItemCount(); ++i)
            if (list->getItemFromIndex(i)->isUserStringDefined("file_name") &&
                list->getItemFromIndex(i)->getUserString("file_name").c_str() == fileName)
                list->getItemFromIndex(i)->setSelected(true);
    }
};

TEST(SaveFolder, savesAreTheFilesEndingInLvlInAnyCase) {
    struct Case {
        const wchar_t* fileName;
        bool save;
    };
    const Case cases[] = {{L"City.LVL", true},   {L"city.lvl", true},  {L"a.lvl.lvl", true},
                          {L"city.lvl.bak", false}, {L"lvl", false},      {L"city.lvltmp", false}};
    for (const Case& c : cases)
        EXPECT_EQ(QNL::isLevelFileName(c.fileName), c.save) << QNL::wideToUtf8(c.fileName);
    EXPECT_FALSE(QNL::hasLevelExtension(L"City.LVL"));
    const std::string name = QNL::newSaveName();
    EXPECT_EQ(name.size(), 32u);
    EXPECT_EQ(name.find_first_not_of("0123456789ABCDEF"), std::string::npos) << name;
    EXPECT_NE(name, QNL::newSaveName());
    EXPECT_EQ(QNL::levelYear(11999999), 1u);
    EXPECT_EQ(QNL::levelYear(12000000), 2u);
}

TEST_F(SaveLoadWindowTest, listsNewestFirstMarksAutosavesAndLeavesThemOutWhenSaving) {
    QNL::WindowLevel* window = openWindow(true);
    writeSave("Oldtown.lvl", "Alder", 0, 4);
    writeSave("autosave1.lvl", "Birch", 0, 3);
    writeSave("MyCity.lvl", "Cedar", 12000000, 2);
    writeSave("Upper.LVL", "Dogwood", 0, 5);
    writeSave("notes.lvl.bak", "Elm", 0, 1);
    writeSave("AutoSave2.lvl", "Fir", 0, 6);
    std::ofstream("save/broken.lvl") << "no save";
    rebuild(window);
    EXPECT_EQ(rows(window, "text"),
              (std::vector<std::string>{"Cedar", "Birch (autosave)", "Alder", "Dogwood", "Fir (autosave)"}));
    EXPECT_EQ(rows(window, "file_name"),
              (std::vector<std::string>{"MyCity", "autosave1", "Oldtown", "Upper", "AutoSave2"}));
    EXPECT_EQ(window->getList()->getItemFromIndex(0)->getProperty("Year"), "2");
    // Each row holds its title line and, under it, the whole date line.
    for (size_t i = 0; i < window->getList()->getItemCount(); ++i) {
        const CEGUI::ItemEntry* row = window->getList()->getItemFromIndex(i);
        const CEGUI::Font* font = row->getFont();
        ASSERT_NE(font, nullptr);
        EXPECT_GE(row->getItemPixelSize().d_height, 2.0f * font->getLineSpacing() + 2.0f) << i;
    }
    // The first row is selected and its information shown.
    EXPECT_EQ(window->getSelectedFileName(), "MyCity");
    EXPECT_EQ(std::string(window->get("title2")->getText().c_str()), "Cedar");
    EXPECT_EQ(std::string(window->get("workers2")->getText().c_str()), "5");
    EXPECT_FALSE(window->get("delete")->isDisabled());
    EXPECT_EQ(std::string(window->getRoot()->getText().c_str()), translated(L"@loadgame@"));
    EXPECT_EQ(std::string(window->get("load")->getText().c_str()), translated(L"@btnLoadGame@"));

    // A list built in save mode starts with the new-slot row and has no autosave.
    window->setMode(false);
    EXPECT_EQ(std::string(window->getRoot()->getText().c_str()), translated(L"@savegame@"));
    EXPECT_EQ(std::string(window->get("load")->getText().c_str()), translated(L"@btnSaveGame@"));
    rebuild(window);
    const std::vector<std::string> slots = rows(window, "slotType");
    ASSERT_FALSE(slots.empty());
    EXPECT_EQ(slots[0], "new");
    EXPECT_EQ(rows(window, "file_name"), (std::vector<std::string>{"", "MyCity", "Oldtown", "Upper"}));
    EXPECT_EQ(window->getSelectedFileName(), "");
    EXPECT_TRUE(window->get("delete")->isDisabled());
}

TEST(LevelScreenshot, thePictureFillsTheScreenshotByNearestPixelWithRedAndBlueSwapped) {
    // Two pixels side by side over two rows: B G R A bytes of each.
    const uint8_t picture[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const size_t pitch = QNL::levelScreenshotWidth * 4 + 12;
    std::vector<uint8_t> target(pitch * QNL::levelScreenshotHeight, 0xEE);
    QNL::scaleLevelScreenshot(picture, 2, 2, target.data(), pitch);
    const struct {
        int x, y;
        uint8_t bytes[4];
    } cases[] = {{0, 0, {3, 2, 1, 4}},     {205, 0, {3, 2, 1, 4}},     {206, 0, {7, 6, 5, 8}},
                 {411, 159, {7, 6, 5, 8}}, {0, 160, {11, 10, 9, 12}}, {411, 318, {15, 14, 13, 16}}};
    for (const auto& c : cases) {
        const uint8_t* pixel = &target[c.y * pitch + c.x * 4];
        EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), std::vector<uint8_t>(c.bytes, c.bytes + 4))
            << c.x << "," << c.y;
    }
    // The row padding is not written.
    EXPECT_EQ(target[QNL::levelScreenshotWidth * 4], 0xEE);
}

TEST_F(SaveLoadWindowTest, theSelectedSaveShowsItsPictureWhenItsSizeFitsThePictureRead) {
    QNL::WindowLevel* window = openWindow(true);
    EXPECT_EQ(std::string(window->get("screenShot")->getProperty("Image").c_str()), QNL::levelScreenshotImage);
    ASSERT_TRUE(QNL::levelScreenshotTexture);
    const std::string twoPixels("\1\2\3\4\5\6\7\10", 8);
    writeSave("Fits.lvl", "Alder", 0, 4, twoPixels, "previewW=\"2\" previewH=\"1\" ");
    // 412 x 319 pixels claimed, 2 read: nothing is read past the picture.
    writeSave("Claims.lvl", "Birch", 0, 3, twoPixels);
    writeSave("Empty.lvl", "Cedar", 0, 2, "", "previewW=\"0\" previewH=\"0\" ");
    rebuild(window);
    const struct {
        const char* save;
        bool shown;
    } cases[] = {{"Fits", true}, {"Claims", false}, {"Empty", false}};
    for (const auto& c : cases) {
        window->getList()->clearAllSelections();
        select(window, c.save);
        EXPECT_EQ(window->get("screenShot")->isVisible(), c.shown) << c.save;
        EXPECT_TRUE(window->get("title2")->isVisible()) << c.save;
    }
}

TEST_F(SaveLoadWindowTest, aNewSaveFileIsListedFirstAtTheNextPoll) {
    QNL::WindowLevel* window = openWindow(true);
    writeSave("Oldtown.lvl", "Alder", 0, 4);
    rebuild(window);
    select(window, "Oldtown");
    // Frames of 250 ms; the folder was counted when the list was filled.
    QNL::GameTime::getInstance()->frameTime = 250;
    writeSave("Newtown.lvl", "Birch", 0, 0);
    window->onUpdate(); // 250 ms after that count: not yet
    EXPECT_EQ(rows(window, "file_name"), (std::vector<std::string>{"Oldtown"}));
    window->onUpdate(); // 500 ms: counted again, the list is read again
    fill(window);
    EXPECT_EQ(rows(window, "file_name"), (std::vector<std::string>{"Newtown", "Oldtown"}));
    // The save that was selected is selected again.
    EXPECT_EQ(window->getSelectedFileName(), "Oldtown");
}

// Opened again after a save was written, the window selects that save, the newest, and not
// the row 0 of the list it still held; a row the player picks then is kept at the next poll.
TEST_F(SaveLoadWindowTest, openedAgainAfterASaveTheWindowSelectsTheNewestSave) {
    QNL::WindowLevel* window = openWindow(true);
    writeSave("Oldtown.lvl", "Alder", 0, 4);
    rebuild(window);
    ASSERT_EQ(window->getSelectedFileName(), "Oldtown");
    window->getRoot()->hide();
    writeSave("Newtown.lvl", "Birch", 0, 0);
    ASSERT_EQ(menuWindow()->openLevelWindow(true), window);
    fill(window);
    EXPECT_EQ(rows(window, "file_name"), (std::vector<std::string>{"Newtown", "Oldtown"}));
    EXPECT_EQ(window->getSelectedFileName(), "Newtown");
    select(window, "Oldtown");
    QNL::GameTime::getInstance()->frameTime = 500;
    writeSave("Thirdtown.lvl", "Elm", 0, 1);
    fill(window);
    EXPECT_EQ(rows(window, "file_name"), (std::vector<std::string>{"Newtown", "Thirdtown", "Oldtown"}));
    EXPECT_EQ(window->getSelectedFileName(), "Oldtown");
}

TEST_F(SaveLoadWindowTest, loadTextPulsesUntilTheFirstRowComesIn) {
    QNL::WindowLevel* window = openWindow(true);
    std::vector<std::shared_ptr<QNL::AsyncJob>> jobs;
    window->postJob = [&jobs](const std::shared_ptr<QNL::AsyncJob>& job) { jobs.push_back(job); };
    CEGUI::Window* loadText = window->get("LoadText");
    CEGUI::AnimationInstance* pulse = window->getLoadTextAnimation();
    ASSERT_NE(pulse, nullptr);
    writeSave("Oldtown.lvl", "Alder", 0, 4);
    writeSave("Newtown.lvl", "Birch", 0, 2);
    window->refreshLevels();
    window->onUpdate();
    EXPECT_TRUE(loadText->isVisible());
    EXPECT_TRUE(pulse->isRunning());
    // The alpha goes from 0.1 up to 1.0 in 0.3 s and down again, over and over.
    EXPECT_EQ(pulse->getDefinition()->getReplayMode(), CEGUI::Animation::RM_Loop);
    const struct {
        float at;
        float alpha;
    } frames[] = {{0.0f, 0.1f}, {0.15f, 0.55f}, {0.3f, 1.0f}, {0.45f, 0.55f}, {0.6f, 0.1f}};
    for (const auto& frame : frames) {
        pulse->setPosition(frame.at);
        pulse->apply();
        EXPECT_NEAR(loadText->getAlpha(), frame.alpha, 1e-4f) << frame.at;
    }
    for (const auto& job : jobs)
        job->execute();
    window->onUpdate(); // Newtown's row
    EXPECT_FALSE(loadText->isVisible());
    EXPECT_FALSE(pulse->isRunning());
    EXPECT_EQ(rows(window, "file_name"), (std::vector<std::string>{"Newtown"}));
}

TEST_F(SaveLoadWindowTest, aRowThePlayerPicksWhileTheListFillsAgainStaysPicked) {
    QNL::WindowLevel* window = openWindow(true);
    writeSave("Oldtown.lvl", "Alder", 0, 4);
    writeSave("Midtown.lvl", "Ash", 0, 2);
    rebuild(window);
    select(window, "Oldtown");
    QNL::GameTime::getInstance()->frameTime = 500;
    writeSave("Newtown.lvl", "Birch", 0, 0);
    window->onUpdate(); // counted again, the list is read again
    window->onUpdate(); // Newtown's row
    window->onUpdate(); // Midtown's row
    ASSERT_EQ(rows(window, "file_name"), (std::vector<std::string>{"Newtown", "Midtown"}));
    select(window, "Midtown");
    fill(window);
    EXPECT_EQ(rows(window, "file_name"), (std::vector<std::string>{"Newtown", "Midtown", "Oldtown"}));
    EXPECT_EQ(window->getSelectedFileName(), "Midtown");
}

TEST_F(SaveLoadWindowTest, loadAndDeleteUseTheListedNameWithItsCase) {
    QNL::WindowLevel* window = openWindow(true);
    writeSave("MyCity.lvl", "Cedar", 0, 2);
    writeSave("mycity.lvl", "Other", 0, 3);
    writeSave("Upper.LVL", "Dogwood", 0, 4);
    rebuild(window);
    ASSERT_EQ(rows(window, "file_name"), (std::vector<std::string>{"MyCity", "mycity", "Upper"}));

    select(window, "Upper");
    window->acceptSelection();
    EXPECT_EQ(QNL::Game::instance().getGameInfo().levelPath, L"save//Upper.LVL");
    EXPECT_EQ(QNL::getGameState(), 3);
    QNL::setGameState(1);

    select(window, "MyCity");
    window->acceptSelection();
    EXPECT_EQ(QNL::Game::instance().getGameInfo().levelPath, L"save//MyCity.lvl");
    QNL::setGameState(1);

    // Deleting row 0 removes that file only and selects the new row 0.
    window->deleteSelected();
    EXPECT_FALSE(fs::exists("save/MyCity.lvl"));
    EXPECT_TRUE(fs::exists("save/mycity.lvl"));
    EXPECT_EQ(rows(window, "file_name"), (std::vector<std::string>{"mycity", "Upper"}));
    EXPECT_EQ(window->getSelectedFileName(), "mycity");
    // The poll does not rebuild the list for a delete of its own.
    window->getRoot()->show();
    window->onUpdate();
    EXPECT_EQ(window->getList()->getItemCount(), 2u);
}

// The list read again while a question waits (a save came in) selects another row for a
// while: a yes deletes or loads the save the player was asked about, and no other (a load
// starts once that save's row is in again).
TEST_F(SaveLoadWindowTest, aYesAfterTheListWasReadAgainActsOnTheSaveAskedAbout) {
    for (const bool load : {false, true}) {
        SCOPED_TRACE(load ? "load" : "delete");
        for (const char* name : {"save/Oldtown.lvl", "save/Midtown.lvl", "save/Newtown.lvl"})
            fs::remove(name);
        QNL::setGameState(load ? 2 : 1);
        QNL::WindowLevel* window = openWindow(true);
        writeSave("Oldtown.lvl", "Alder", 0, 4);
        writeSave("Midtown.lvl", "Ash", 0, 2);
        rebuild(window);
        window->getRoot()->show();
        select(window, "Oldtown");
        guitest::clickOn(window->get(load ? "load" : "delete"));
        ASSERT_TRUE(question()->isVisible());
        QNL::GameTime::getInstance()->frameTime = 500;
        writeSave("Newtown.lvl", "Birch", 0, 0);
        window->onUpdate(); // counted again, the list is read again
        window->onUpdate(); // Newtown's row, selected while Oldtown's has not come in
        ASSERT_EQ(window->getSelectedFileName(), "Newtown");
        guitest::clickOn(question()->getChild("btn_left"));
        QNL::WindowConfirmation::checkResult();
        // A save deleted before its row came in gets none.
        fill(window);
        if (load) {
            EXPECT_EQ(QNL::getGameState(), 3);
            EXPECT_EQ(QNL::Game::instance().getGameInfo().levelPath, L"save//Oldtown.lvl");
            EXPECT_EQ(window->getSelectedFileName(), "Oldtown");
        } else {
            EXPECT_FALSE(fs::exists("save/Oldtown.lvl"));
            EXPECT_TRUE(fs::exists("save/Newtown.lvl"));
            EXPECT_TRUE(fs::exists("save/Midtown.lvl"));
            EXPECT_EQ(rows(window, "file_name"), (std::vector<std::string>{"Newtown", "Midtown"}));
            EXPECT_EQ(window->getSelectedFileName(), "Newtown");
        }
        QNL::setGameState(1);
    }
}

// In save mode the list read again meanwhile selects the new-slot row: a yes to overwrite a save
// still overwrites that save, not a new one.
TEST_F(SaveLoadWindowTest, aYesToOverwriteAfterTheListWasReadAgainOverwritesTheSaveAskedAbout) {
    const bool madeMap = !QNL::GameMap::hasInstance();
    QNL::GameMap::getInstance();
    QNL::setGameState(2);
    QNL::WindowLevel* window = openWindow(false);
    writeSave("Oldtown.lvl", "Alder", 0, 4);
    rebuild(window);
    window->getRoot()->show();
    select(window, "Oldtown");
    guitest::clickOn(window->get("load"));
    ASSERT_TRUE(question()->isVisible());
    QNL::GameTime::getInstance()->frameTime = 500;
    writeSave("Newtown.lvl", "Birch", 0, 0);
    window->onUpdate(); // counted again, the list is read again
    ASSERT_EQ(window->getSelectedFileName(), "");
    QNL::Game::instance().getGameInfo().saveName.clear();
    guitest::clickOn(question()->getChild("btn_left"));
    QNL::WindowConfirmation::checkResult();
    EXPECT_EQ(QNL::Game::instance().getGameInfo().saveName, "Oldtown");
    QNL::setGameState(1);
    if (madeMap)
        QNL::GameMap::destroyInstance();
}

// One press of Enter in game asks about the save; the game's own Enter, which answers a shown
// question yes, does not take that same press as the answer. The next press answers.
TEST_F(SaveLoadWindowTest, enterInGameAsksAndOnlyTheNextPressAnswers) {
    const bool madeMap = !QNL::GameMap::hasInstance();
    QNL::GameMap::getInstance();
    struct Case {
        const char* name;
        bool load;
        unsigned key;
    };
    for (const Case& c : {Case{"save with Enter", false, 28u}, Case{"load with keypad Enter", true, 156u}}) {
        SCOPED_TRACE(c.name);
        QNL::setGameState(2);
        QNL::WindowLevel* window = openWindow(c.load);
        writeSave("Oldtown.lvl", "Alder", 0, 4);
        rebuild(window);
        window->getRoot()->show();
        window->getRoot()->activate();
        select(window, "Oldtown");
        QNL::GameInfo& info = QNL::Game::instance().getGameInfo();
        info.saveName.clear();
        info.levelPath.clear();
        const auto press = [&c] {
            GUI::Manager::getInstance()->injectKey(true, c.key);
            QNL::btnEnter(); // the key poll of the same press
            QNL::WindowConfirmation::checkResult();
            GUI::Manager::getInstance()->injectKey(false, c.key);
        };
        press();
        EXPECT_TRUE(question()->isVisible());
        EXPECT_EQ(info.saveName, "");
        EXPECT_EQ(info.levelPath, L"");
        EXPECT_EQ(QNL::getGameState(), 2);
        press();
        EXPECT_FALSE(question()->isVisible());
        if (c.load)
            EXPECT_EQ(info.levelPath, L"save//Oldtown.lvl");
        else
            EXPECT_EQ(info.saveName, "Oldtown");
        window->getRoot()->hide();
    }
    QNL::setGameState(1);
    if (madeMap)
        QNL::GameMap::destroyInstance();
}

TEST_F(SaveLoadWindowTest, aSaveNamedBeyondAsciiShowsItsCityAndLoadsAndDeletesByItsName) {
    QNL::WindowLevel* window = openWindow(true);
    for (const char* name : {"M\xC3\xBCller", "\xD0\x93\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB4"}) {
        SCOPED_TRACE(name);
        writeSave(std::string(name) + ".lvl", "Z\xC3\xBCrich", 0, 2);
        rebuild(window);
        ASSERT_EQ(rows(window, "file_name"), (std::vector<std::string>{name}));
        select(window, name);
        EXPECT_EQ(window->getSelectedFileName(), name);
        EXPECT_STREQ(window->getRoot()->getChildRecursive("title2")->getText().c_str(), "Z\xC3\xBCrich");
        window->acceptSelection();
        EXPECT_EQ(QNL::wideToUtf8(QNL::Game::instance().getGameInfo().levelPath), std::string("save//") + name + ".lvl");
        QNL::setGameState(1);
        window->deleteSelected();
        EXPECT_FALSE(fs::exists(std::string("save/") + name + ".lvl"));
    }
}

TEST_F(SaveLoadWindowTest, theModsOfASaveNoLongerSelectedAreForgotten) {
    QNL::WindowLevel* window = openWindow(true);
    testsupport::writeSaveFile("save/Modded.lvl", "<info time=\"0\" city_name=\"Ash\"><mod_info><m id=\"77\" "
                                                  "gameVersion=\"1\" modVersion=\"2\"/></mod_info></info>");
    rebuild(window);
    ASSERT_EQ(window->getSelectedFileName(), "Modded");
    ASSERT_EQ(window->getSaveMods().size(), 1u);
    window->deleteSelected();
    EXPECT_EQ(window->getList()->getItemCount(), 0u);
    EXPECT_TRUE(window->getSaveMods().empty());
}

TEST_F(SaveLoadWindowTest, outsideTheMenuAndTheGameALoadIsRefused) {
    QNL::WindowLevel* window = openWindow(true);
    writeSave("MyCity.lvl", "Cedar", 0, 2);
    rebuild(window);
    QNL::Game::instance().getGameInfo().levelPath = L"before";
    QNL::setGameState(4);
    window->startLoad(0);
    EXPECT_EQ(QNL::Game::instance().getGameInfo().levelPath, L"before");
    EXPECT_TRUE(guitest::logHas("WARNING! Load level can't start, game state: 4"));
}

class LanguageWindowTest : public menutest::MenuTest {
protected:
    void TearDown() override {
        QNL::UserSettings::clear();
        menutest::MenuTest::TearDown();
    }
    static bool selected(QNL::WindowLanguage* window, int index) {
        return static_cast<CEGUI::RadioButton*>(window->get(QNL::WindowLanguage::radioNames[index]))->isSelected();
    }
    // The messages listed with the GUI manager.
    static std::vector<QNL::WindowDialog*> listedDialogs() {
        std::vector<QNL::WindowDialog*> dialogs;
        for (GUI::Window* window : GUI::Manager::getInstance()->getWindows())
            if (auto* dialog = dynamic_cast<QNL::WindowDialog*>(window))
                dialogs.push_back(dialog);
        return dialogs;
    }
};

TEST_F(LanguageWindowTest, okWritesAChangedLanguageAndSaysItTakesEffectAtTheNextStart) {
    struct Case {
        const char* stored;
        int openSelects; // -1: none
        int choose;
        const char* written;
        size_t dialogs;
    };
    const Case cases[] = {
        {"", 2, 5, "zh-CN", 1},    // no setting: the store's "en"; Chinese is a change
        {"de", 0, 0, "de", 0},     // the stored language again: nothing written
        {"", 2, 2, "", 0},         // "en" again
        {"xx", -1, 7, "it", 1},    // an unknown code selects nothing
    };
    for (const Case& c : cases) {
        QNL::UserSettings::clear();
        if (*c.stored)
            QNL::UserSettings::setValue("Lang", c.stored);
        menuWindow()->getRoot()->show();
        QNL::WindowLanguage* window = menuWindow()->openLanguageWindow();
        for (int index = 0; index < 9; ++index)
            static_cast<CEGUI::RadioButton*>(window->get(QNL::WindowLanguage::radioNames[index]))->setSelected(false);
        window->selectCurrentLanguage();
        for (int index = 0; index < 9; ++index)
            EXPECT_EQ(selected(window, index), index == c.openSelects) << c.stored << " " << index;
        static_cast<CEGUI::RadioButton*>(window->get(QNL::WindowLanguage::radioNames[c.choose]))->setSelected(true);
        ASSERT_TRUE(listedDialogs().empty()) << c.stored;
        guitest::clickOn(window->get("ok"), CEGUI::RightButton);
        EXPECT_TRUE(window->getRoot()->isVisible()) << c.stored;
        guitest::clickOn(window->get("ok"));
        EXPECT_FALSE(window->getRoot()->isVisible()) << c.stored;
        EXPECT_EQ(QNL::UserSettings::getValue("Lang", ""), std::string(c.written)) << c.stored;
        const std::vector<QNL::WindowDialog*> dialogs = listedDialogs();
        ASSERT_EQ(dialogs.size(), c.dialogs) << c.stored;
        if (c.dialogs) {
            QNL::WindowDialog* dialog = dialogs.back();
            EXPECT_TRUE(dialog->getRoot()->isVisible());
            EXPECT_EQ(std::string(dialog->get("text_label")->getText().c_str()), translated(L"@warning_restart@"));
            // Hidden, the message removes itself: the changes do not pile up messages.
            dialog->getRoot()->hide();
            EXPECT_TRUE(listedDialogs().empty()) << c.stored;
        }
    }
}

} // namespace saveloadtest
