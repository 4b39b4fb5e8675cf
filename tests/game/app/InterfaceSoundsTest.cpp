// The interface sounds and the game events of clicks and spinner changes, over the global
// event set: sounds observed through the sound engine, events through the event queue.
#include "tests/support/GuiTestSupport.h"

#include <game/app/Brackenmoor.h>
#include <game/frame/EventSystem.h>
#include <game/app/InterfaceSounds.h>
#include <game/script/LuaGlobalFuncs.h>
#include <game/app/SoundEngine.h>

#include <plat/testing/config.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace guitest;

namespace {

int countStartingWith(const std::vector<std::string>& lines, const std::string& prefix, size_t from) {
    int count = 0;
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].compare(0, prefix.size(), prefix) == 0)
            ++count;
    return count;
}

class InterfaceSoundsTest : public GuiTest {
protected:
    void SetUp() override {
        setenv("ALSOFT_DRIVERS", "null", 1);
        plat::testing::setConfig("BRK_AUDIO", "silent");
        GuiTest::SetUp();
        // The generated sounds, as the game finds them beside its packs.
        std::filesystem::copy(BRK_SOUNDS_DIR, "sounds", std::filesystem::copy_options::recursive);
        QNL::subscribeInterfaceSounds();

        button = addWidget("GameSkin1/Button", "okButton", "main", box(0.0f, 0.0f, 0.2f, 0.1f));
        checkbox = addWidget("GameSkin1/Checkbox", "soundBox", "main", box(0.0f, 0.2f, 0.2f, 0.3f));
        radio = addWidget("GameSkin1/RadioButton", "modeRadio", "main", box(0.0f, 0.4f, 0.2f, 0.5f));
        spinner = static_cast<CEGUI::Spinner*>(
            addWidget("GameSkin1/Spinner", "speed", "main", box(0.5f, 0.0f, 0.7f, 0.1f)));
        combo = static_cast<CEGUI::Combobox*>(
            addWidget("GameSkin1/Combobox", "sizeCombo", "main", box(0.5f, 0.3f, 0.7f, 0.4f)));
        tabs = static_cast<CEGUI::TabControl*>(
            addWidget("GameSkin1/TabControl", "optionTabs", "main", box(0.5f, 0.6f, 0.9f, 0.9f)));
        tabs->addTab(CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "tabOne"));
        tabs->addTab(CEGUI::WindowManager::getSingleton().createWindow("DefaultWindow", "tabTwo"));
        tabs->setSelectedTab("tabOne");
        // Each test starts with a fresh engine and an empty event queue.
        QNL::SoundEngine::destroyInstance();
        QNL::EventSystem::getInstance()->takeAll();
    }
    void TearDown() override {
        // The handlers and the events go with the test; the GUI stays for the next one.
        CEGUI::GlobalEventSet::getSingleton().removeAllEvents();
        QNL::EventSystem::destroyInstance();
        QNL::SoundEngine::destroyInstance();
        plat::testing::resetConfig();
        GuiTest::TearDown();
    }

    CEGUI::Window* button = nullptr;
    CEGUI::Window* checkbox = nullptr;
    CEGUI::Window* radio = nullptr;
    CEGUI::Spinner* spinner = nullptr;
    CEGUI::Combobox* combo = nullptr;
    CEGUI::TabControl* tabs = nullptr;
};

TEST_F(InterfaceSoundsTest, clicksAndChangesPlayTheirSoundAndPostTheirEvents) {
    struct Row {
        const char* what;
        const char* audio;
        std::function<void()> act;
        const char* sound; // expected file, or null for silence
        std::vector<std::pair<int, std::string>> events;
    };
    const std::vector<Row> rows = {
        {"left click on a check box",
         "silent",
         [&] { clickOn(checkbox); },
         "sounds/ui_checkbox.ogg",
         {{2, "soundBox"}, {2, "soundBox"}}},
        {"left click on a radio button",
         "silent",
         [&] { clickOn(radio); },
         "sounds/ui_checkbox.ogg",
         {{2, "modeRadio"}, {2, "modeRadio"}}},
        {"left click on a push button",
         "silent",
         [&] { clickOn(button); },
         "sounds/ui_button.ogg",
         {{2, "okButton"}}},
        {"right click on a push button",
         "silent",
         [&] { clickOn(button, CEGUI::RightButton); },
         nullptr,
         {{2, "okButton"}}},
        {"middle click on a check box",
         "silent",
         [&] { clickOn(checkbox, CEGUI::MiddleButton); },
         nullptr,
         {{2, "soundBox"}}},
        {"left click on a push button of a compound widget",
         "silent",
         [&] { clickOn(spinner->getChild("__auto_incbtn__")); },
         nullptr,
         {{2, "__auto_incbtn__"}}},
        {"spinner value change", "silent", [&] { spinner->setCurrentValue(5.0); }, nullptr, {{4, "speed"}}},
        {"tab switch", "silent", [&] { tabs->setSelectedTab("tabTwo"); }, "sounds/ui_tab_switch.ogg", {}},
        {"left click on a check box without a sound device",
         "none",
         [&] { clickOn(checkbox); },
         nullptr,
         {{2, "soundBox"}, {2, "soundBox"}}},
        // Last: the open list covers the widgets below it.
        {"drop list opened", "silent", [&] { combo->showDropList(); }, "sounds/ui_cbox_open.ogg", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        plat::testing::setConfig("BRK_AUDIO", row.audio);
        QNL::SoundEngine::destroyInstance();
        QNL::SoundEngine* engine = QNL::SoundEngine::getInstance();
        ASSERT_EQ(engine->hasDevice(), std::string(row.audio) != "none");
        QNL::EventSystem::getInstance()->takeAll();
        const size_t logStart = testsupport::logMessages().size();

        row.act();

        const auto lines = testsupport::logMessages();
        if (row.sound) {
            EXPECT_EQ(engine->playingListSize(), 1u);
            EXPECT_EQ(countStartingWith(
                          lines, "Add sound source [" + std::string(row.sound) + "] result=", logStart),
                      1);
        } else {
            EXPECT_EQ(engine->playingListSize(), 0u);
        }
        EXPECT_EQ(countStartingWith(lines, "Add sound source [", logStart), row.sound ? 1 : 0);
        EXPECT_EQ(countStartingWith(lines, "Error! SoundEngine", logStart), 0);

        std::vector<std::pair<int, std::string>> posted;
        for (const QNL::GameEvent& event : QNL::EventSystem::getInstance()->takeAll())
            posted.emplace_back(event.id, event.text);
        EXPECT_EQ(posted, row.events);
    }
}

TEST_F(InterfaceSoundsTest, dropListClosingAndAcceptingPlayTheirSounds) {
    QNL::SoundEngine* engine = QNL::SoundEngine::getInstance();
    const struct {
        std::function<void()> act;
        const char* sound;
    } steps[] = {
        {[&] { combo->showDropList(); }, "sounds/ui_cbox_open.ogg"},
        {[&] { combo->hideDropList(); }, "sounds/ui_select.ogg"},
        {[&] {
             CEGUI::WindowEventArgs args(combo);
             combo->fireEvent(CEGUI::Combobox::EventListSelectionAccepted, args,
                              CEGUI::Combobox::EventNamespace);
         },
         "sounds/ui_cbox_select.ogg"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.sound);
        const size_t playing = engine->playingListSize();
        const size_t logStart = testsupport::logMessages().size();
        step.act();
        EXPECT_GT(engine->playingListSize(), playing);
        EXPECT_EQ(countStartingWith(testsupport::logMessages(),
                                    "Add sound source [" + std::string(step.sound) + "]", logStart),
                  1);
    }
    EXPECT_TRUE(QNL::EventSystem::getInstance()->takeAll().empty());
}

TEST_F(InterfaceSoundsTest, playSound2DPlaysEachCallAndSkipsEmptyOrMissingFiles) {
    QNL::SoundEngine* engine = QNL::SoundEngine::getInstance();
    QNL::playSound2D("");
    EXPECT_EQ(engine->playingListSize(), 0u);
    QNL::playSound2D("sounds/missing.ogg");
    EXPECT_EQ(engine->playingListSize(), 0u);
    QNL::playSound2D("sounds/ui_button.ogg");
    QNL::playSound2D("sounds/ui_button.ogg");
    EXPECT_EQ(engine->playingListSize(), 2u);
}

} // namespace
