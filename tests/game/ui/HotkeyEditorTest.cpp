// The hot-key rows of the options window: capturing a combination from the keys pressed and
// released, and a rebound key taking effect at Apply and coming back from the settings.
#include "OptionsTestSupport.h"

#include <engine/gui/GUIManager.h>
#include <engine/gui/InputManager.h>
#include <game/app/UserSettings.h>
#include <game/ui/HotkeyTable.h>
#include <game/ui/WindowOptions.h>

#include <CEGUI/InputEvent.h>
#include <CEGUI/widgets/Editbox.h>

#include <string>
#include <vector>

namespace hotkeyeditortest {

class HotkeyEditorTest : public optionstest::OptionsTest {
protected:
    void SetUp() override {
        OptionsTest::SetUp();
        saved_ = QNL::HotkeyTable::getInstance()->current;
    }
    // The table is the process's: it goes back to what the test found.
    void TearDown() override {
        QNL::HotkeyTable* table = QNL::HotkeyTable::getInstance();
        table->unbindKeyCallbacks();
        table->current = saved_;
        table->bindKeyCallbacks();
        OptionsTest::TearDown();
    }

    // The options window shown on its hot-key tab.
    void openHotkeyTab() {
        makeOptions();
        options->getRoot()->show();
        static_cast<CEGUI::TabControl*>(options->get("TabControl"))->setSelectedTab("Options_hotkeys");
    }
    CEGUI::Window* edit(int row) {
        return options->get("keys")->getChild("row" + std::to_string(row))->getChild("__edit__");
    }
    static void key(CEGUI::Window* edit, bool down, int scancode) {
        CEGUI::KeyEventArgs args(edit);
        args.scancode = static_cast<CEGUI::Key::Scan>(scancode);
        edit->fireEvent(down ? CEGUI::Window::EventKeyDown : CEGUI::Window::EventKeyUp, args,
                        CEGUI::Window::EventNamespace);
    }

private:
    std::vector<QNL::Hotkey> saved_;
};

TEST_F(HotkeyEditorTest, aCaptureBindsTheFirstKeyWithTheHeldModifiersOrAModifierAlone) {
    struct Step {
        bool down;
        int scancode;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int key;
        bool shift, alt, control;
        bool stillCapturing;
        std::string text;
    };
    const std::string a = QNL::keyName(30);
    const Case cases[] = {
        {"control and A", {{true, 29}, {true, 30}}, 30, false, false, true, false, "ctrl+" + a},
        {"shift alone", {{true, 42}, {false, 42}}, 42, false, false, false, false, QNL::keyName(42)},
        {"shift released first", {{true, 29}, {true, 42}, {false, 42}}, 19, false, false, false, true, "ctrl+"},
        {"then control", {{true, 29}, {true, 42}, {false, 42}, {false, 29}}, 29, false, false, false, false,
         QNL::keyName(29)},
        {"escape", {{true, 1}, {false, 1}}, 19, false, false, false, false, "R"},
        {"caps lock", {{true, 58}, {false, 58}}, 19, false, false, false, true, ""},
        {"alt and shift and F", {{true, 56}, {true, 42}, {true, 33}}, 33, true, true, false, false,
         "shift+alt+" + QNL::keyName(33)},
    };
    openHotkeyTab();
    for (const Case& c : cases) {
        options->fillSettings(QNL::OPTIONS_HOTKEYS, true);
        CEGUI::Window* box = edit(0);
        box->activate();
        ASSERT_TRUE(box->isActive()) << c.name;
        EXPECT_EQ(box->getText(), "") << c.name;
        for (const Step& step : c.steps)
            key(box, step.down, step.scancode);
        const QNL::Hotkey& hotkey = options->editedHotkeys[0];
        EXPECT_EQ(hotkey.key, c.key) << c.name;
        EXPECT_EQ(hotkey.shift, c.shift) << c.name;
        EXPECT_EQ(hotkey.alt, c.alt) << c.name;
        EXPECT_EQ(hotkey.control, c.control) << c.name;
        EXPECT_EQ(box->isActive(), c.stillCapturing) << c.name;
        EXPECT_EQ(std::string(box->getText().c_str()), c.text) << c.name;
        // Typed text never stays; leaving the box shows the working copy's binding.
        box->setText("typed");
        EXPECT_NE(std::string(box->getText().c_str()), "typed") << c.name;
        box->deactivate();
        EXPECT_EQ(std::string(box->getText().c_str()), hotkey.text) << c.name;
        // The live table is untouched until Apply.
        EXPECT_EQ(QNL::HotkeyTable::getInstance()->current[0].key, 19) << c.name;
    }
}

TEST_F(HotkeyEditorTest, aReboundKeyWorksAtApplyAndIsReadBackAtTheNextShow) {
    openHotkeyTab();
    CEGUI::Window* pause = edit(17);
    pause->activate();
    key(pause, true, 29);
    key(pause, true, 25); // P
    EXPECT_FALSE(pause->isActive());
    options->saveSettings(QNL::OPTIONS_HOTKEYS); // the tab's Apply

    QNL::HotkeyTable* table = QNL::HotkeyTable::getInstance();
    EXPECT_EQ(table->current[17].key, 25);
    EXPECT_TRUE(table->current[17].control);
    QNL::InputManager* input = QNL::InputManager::getInstance();
    EXPECT_EQ(input->pressCallbacks[25], &QNL::btnPause);
    EXPECT_NE(input->pressCallbacks[57], &QNL::btnPause);
    EXPECT_EQ(stored("hotkey17"), "25");
    EXPECT_EQ(stored("hotkey_c17"), "1");
    EXPECT_EQ(stored("hotkey_a17"), "0");

    // Defaults are live but not stored; the next show reads the stored binding back.
    options->fillSettings(QNL::OPTIONS_HOTKEYS, true);
    EXPECT_EQ(table->current[17].key, 57);
    options->getRoot()->hide();
    options->getRoot()->show();
    EXPECT_EQ(table->current[17].key, 25);
    EXPECT_TRUE(table->current[17].control);
    EXPECT_EQ(std::string(pause->getText().c_str()), "ctrl+" + QNL::keyName(25));
}

TEST_F(HotkeyEditorTest, theToolsKeysAreRowsOfTheirOwnEditedAndStoredLikeTheOthers) {
    openHotkeyTab();
    QNL::HotkeyTable* table = QNL::HotkeyTable::getInstance();
    const int road = static_cast<int>(QNL::HotkeyTable::firstToolEntry) + 1;
    CEGUI::Window* box = edit(road);
    EXPECT_EQ(std::string(box->getText().c_str()), QNL::keyName(33)) << "F starts the road tool";
    EXPECT_FALSE(options->get("keys")->getChild("row" + std::to_string(road))->getChild("label")->getText().empty());
    EXPECT_EQ(options->get("keys")->getChildRecursive("row24"), nullptr) << "entries 24 to 26 have no row";

    box->activate();
    key(box, true, 20); // T
    options->saveSettings(QNL::OPTIONS_HOTKEYS);
    EXPECT_EQ(table->current[road].key, 20);
    EXPECT_EQ(stored("hotkey" + std::to_string(road)), "20");
    QNL::InputManager* input = QNL::InputManager::getInstance();
    EXPECT_NE(input->pressCallbacks[20], nullptr) << "the tool key moved to T";
    EXPECT_EQ(input->pressCallbacks[33], nullptr);

    options->getRoot()->hide();
    options->getRoot()->show();
    EXPECT_EQ(table->current[road].key, 20);
    EXPECT_EQ(std::string(box->getText().c_str()), QNL::keyName(20));
}

// Ctrl+A pressed in a row through the GUI binds the combination, and the row it leaves shows its
// text unselected: the edit box's select-all is not the row's.
TEST_F(HotkeyEditorTest, controlAInARowBindsItAndLeavesTheRowsTextUnselected) {
    openHotkeyTab();
    auto* box = static_cast<CEGUI::Editbox*>(edit(0));
    box->activate();
    ASSERT_TRUE(box->hasInputFocus());
    GUI::Manager* gui = GUI::Manager::getInstance();
    gui->injectKey(true, CEGUI::Key::LeftControl);
    gui->injectKey(true, CEGUI::Key::A);
    gui->injectKey(false, CEGUI::Key::A);
    gui->injectKey(false, CEGUI::Key::LeftControl);
    const QNL::Hotkey& hotkey = options->editedHotkeys[0];
    EXPECT_EQ(hotkey.key, 30);
    EXPECT_TRUE(hotkey.control);
    EXPECT_FALSE(box->isActive());
    EXPECT_EQ(std::string(box->getText().c_str()), "ctrl+" + QNL::keyName(30));
    EXPECT_EQ(box->getSelectionLength(), 0u);
}

} // namespace hotkeyeditortest
