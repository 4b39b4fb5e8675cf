// Mouse and keyboard from the window layer into the GUI: pointer and buttons through
// DirectInput and the input manager's handlers (view pixels divided by the GUI scale, the
// mouse-hand rule), characters, keys and the clipboard through the main window's procedure.
#include "tests/game/ui/OptionsTestSupport.h"

#include <engine/gui/InputManager.h>
#include <game/frame/GameFlow.h>
#include <game/input/GameInput.h>
#include <engine/gui/Win32ClipboardProvider.h>
#include <game/ui/WindowFunctions.h>
#include <game/ui/WindowManager.h>
#include <game/ui/WindowMenu.h>
#include <game/ui/WindowOptions.h>
#include <plat/testing/window.h>

#include <cstring>

using QNL::InputManager;
using QNL::WindowManager;
using namespace optionstest;
using guitest::context;

namespace {

class GuiInput : public OptionsTest {
protected:
    void SetUp() override {
        OptionsTest::SetUp();
        openMainWindow();
        QNL::setGameState(1);
        WindowManager::getInstance()->createWindows();
        InputManager* input = InputManager::getInstance();
        ASSERT_GE(input->init(nullptr, QNL::mainWindow, 0), 0);
        // The game's own mouse handlers, as the start-up stores them.
        input->mouseMoveHandler = QNL::funcMouseMove;
        input->mouseDownHandler = QNL::funcMouseDown;
        input->mouseUpHandler = QNL::funcMouseUp;
        static QNL::Win32ClipboardProvider clipboard;
        CEGUI::System::getSingleton().getClipboard()->setNativeProvider(&clipboard);
        const RECT client = windowtest::clientRect();
        GUI::Manager::getInstance()->setViewSize(client.right, client.bottom);
    }
    void TearDown() override {
        InputManager::getInstance()->release();
        InputManager::getInstance()->reset();
        QNL::mouseRightHanded = true;
        WindowManager::getInstance()->deinit();
        OptionsTest::TearDown();
    }

    // One pass of the main loop's input: the messages, then the poll.
    static void poll() {
        windowtest::pump();
        InputManager::getInstance()->processInput();
    }

    // The window's centre in view pixels.
    static POINT centreInView(CEGUI::Window* window) {
        const CEGUI::Rectf area = window->getUnclippedOuterRect().get();
        const float scale = GUI::Manager::getInstance()->getScale();
        return POINT{static_cast<LONG>((area.left() + area.right()) / 2.0f * scale),
                     static_cast<LONG>((area.top() + area.bottom()) / 2.0f * scale)};
    }

    // Moves the pointer there and clicks with the SDL button (1 left, 3 right).
    static void clickAt(POINT at, int button) {
        POINT now{};
        GetCursorPos(&now);
        ScreenToClient(QNL::mainWindow, &now);
        plat::testing::win::injectMouseMove(at.x, at.y, at.x - now.x + 1, at.y - now.y + 1);
        poll();
        plat::testing::win::injectMouseButton(button, true);
        plat::testing::win::injectMouseButton(button, false);
        poll();
    }
};

TEST_F(GuiInput, clickingOptionsInTheMenuOpensTheOptionsWindowForEitherMouseHand) {
    const struct {
        bool rightHanded;
        int primary, secondary;
        float scale;
    } cases[] = {{true, 1, 3, 1.0f}, {false, 3, 1, 0.8f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rightHanded ? "right-handed" : "left-handed");
        QNL::mouseRightHanded = c.rightHanded;
        GUI::Manager::getInstance()->setGuiScale(c.scale);
        WindowManager::getInstance()->deinit();
        WindowManager::getInstance()->createWindows();
        QNL::showInGameMenu();
        CEGUI::Window* options = WindowManager::getInstance()->getMenuWindow()->getRoot()->getChild("Options");
        const POINT at = centreInView(options);

        // The secondary button does not open it; the primary one does.
        clickAt(at, c.secondary);
        EXPECT_EQ(context().getWindowContainingMouse(), options);
        QNL::WindowOptions* window = WindowManager::getInstance()->getOptionsWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->getRoot()->isVisible());
        clickAt(at, c.primary);
        EXPECT_TRUE(window->getRoot()->isVisible());
        EXPECT_EQ(InputManager::getInstance()->mouseButtons[0], 0);
    }
}

TEST_F(GuiInput, typedTextKeysAndTheClipboardReachAnEditBox) {
    CEGUI::Window* edit = addWidget("GameSkin1/Editbox", "guiinputEdit", "menu",
                                    CEGUI::URect(CEGUI::UDim(0, 40), CEGUI::UDim(0, 40), CEGUI::UDim(0, 240),
                                                 CEGUI::UDim(0, 70)));
    clickAt(centreInView(edit), 1);
    ASSERT_EQ(context().getWindowContainingMouse(), edit) << (context().getWindowContainingMouse() ? context().getWindowContainingMouse()->getNamePath() : "none") << " at " << context().getMouseCursor().getPosition().d_x << "," << context().getMouseCursor().getPosition().d_y;
    ASSERT_TRUE(edit->isActive());

    plat::testing::win::injectText("Hello");
    poll();
    EXPECT_EQ(edit->getText(), "Hello");
    // Backspace through the key path (the GUI's scan code 14).
    plat::testing::win::injectKeyPress(plat::testing::win::keyScancode("Backspace"));
    poll();
    EXPECT_EQ(edit->getText(), "Hell");

    // The whole text selected, Ctrl+C: the system clipboard holds the text.
    auto* box = static_cast<CEGUI::Editbox*>(edit);
    box->setSelection(0, 4);
    const int ctrl = plat::testing::win::keyScancode("Left Ctrl");
    plat::testing::win::injectKeyPress(plat::testing::win::keyScancode("C"), {ctrl});
    poll();
    std::wstring copied;
    if (OpenClipboard(nullptr)) {
        HANDLE data = GetClipboardData(CF_UNICODETEXT);
        if (const auto* text = static_cast<const wchar_t*>(data ? GlobalLock(data) : nullptr)) {
            copied = text;
            GlobalUnlock(data);
        }
        CloseClipboard();
    }
    EXPECT_EQ(copied, L"Hell");

    // Text of another program, pasted over the selection.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    const wchar_t other[] = L"Welt \u00e4";
    HGLOBAL block = GlobalAlloc(0x2000, sizeof other);
    std::memcpy(GlobalLock(block), other, sizeof other);
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
    box->setSelection(0, 4);
    plat::testing::win::injectKeyPress(plat::testing::win::keyScancode("V"), {ctrl});
    poll();
    EXPECT_EQ(edit->getText(), CEGUI::String(reinterpret_cast<const CEGUI::utf8*>("Welt \xc3\xa4")));
}

TEST_F(GuiInput, ctrlASelectsTheWholeTextOfAnEditBoxSoTypingReplacesIt) {
    CEGUI::Window* edit = addWidget("GameSkin1/Editbox", "guiinputSelectAll", "menu",
                                    CEGUI::URect(CEGUI::UDim(0, 40), CEGUI::UDim(0, 40), CEGUI::UDim(0, 240),
                                                 CEGUI::UDim(0, 70)));
    clickAt(centreInView(edit), 1);
    ASSERT_TRUE(edit->isActive());
    plat::testing::win::injectText("Elmstead");
    poll();
    auto* box = static_cast<CEGUI::Editbox*>(edit);
    box->setCaretIndex(3);
    const int ctrl = plat::testing::win::keyScancode("Left Ctrl");
    plat::testing::win::injectKeyPress(plat::testing::win::keyScancode("A"), {ctrl});
    poll();
    EXPECT_EQ(box->getSelectionStartIndex(), 0u);
    EXPECT_EQ(box->getSelectionEndIndex(), 8u);
    EXPECT_EQ(box->getCaretIndex(), 8u);
    EXPECT_EQ(edit->getText(), "Elmstead");
    plat::testing::win::injectText("Brook");
    poll();
    EXPECT_EQ(edit->getText(), "Brook");
    // A plain A is a letter, not a selection.
    plat::testing::win::injectKeyPress(plat::testing::win::keyScancode("A"));
    plat::testing::win::injectText("a");
    poll();
    EXPECT_EQ(edit->getText(), "Brooka");
    EXPECT_EQ(box->getSelectionLength(), 0u);
}

} // namespace
