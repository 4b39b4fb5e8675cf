// The shipped skin's widgets at work: the slider's and scroll bars' thumbs follow a dragging
// mouse, an edit box with the keyboard shows its text beside a thin caret, and quick presses
// at one place each do a widget's work, but where a window takes double clicks.
#include "tests/support/GuiTestSupport.h"

#include <CEGUI/widgets/Editbox.h>
#include <CEGUI/widgets/Scrollbar.h>
#include <CEGUI/widgets/Slider.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

using namespace guitest;

namespace {

using ShippedSkin = GuiTest;

CEGUI::URect pixelArea(float left, float top, float right, float bottom) {
    return CEGUI::URect(CEGUI::UDim(0, left), CEGUI::UDim(0, top), CEGUI::UDim(0, right), CEGUI::UDim(0, bottom));
}

TEST_F(ShippedSkin, theThumbsOfTheSliderAndTheScrollBarsFollowTheDraggingMouse) {
    const struct {
        const char* type;
        const char* name;
        bool vertical;
    } cases[] = {{"GameSkin1/Slider", "dragSlider", false},
                 {"GameSkin1/HorizontalScrollbar", "dragAcross", false},
                 {"GameSkin1/VerticalScrollbar", "dragDown", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        CEGUI::Window* widget = addWidget(c.type, c.name, "menu",
                                          c.vertical ? pixelArea(100, 100, 120, 400) : pixelArea(100, 100, 400, 120));
        auto* slider = dynamic_cast<CEGUI::Slider*>(widget);
        auto* bar = dynamic_cast<CEGUI::Scrollbar*>(widget);
        ASSERT_TRUE(slider || bar);
        if (slider) {
            slider->setMaxValue(1.0f);
        } else {
            bar->setDocumentSize(100.0f);
            bar->setPageSize(10.0f);
        }
        const auto value = [&] { return slider ? slider->getCurrentValue() : bar->getScrollPosition(); };
        CEGUI::Window* thumb = widget->getChild("__auto_thumb__");
        const CEGUI::Rectf area = thumb->getUnclippedOuterRect().get();
        const CEGUI::Vector2f start((area.left() + area.right()) / 2.0f, (area.top() + area.bottom()) / 2.0f);
        context().injectMousePosition(start.d_x, start.d_y);
        ASSERT_EQ(context().getWindowContainingMouse(), thumb);
        context().injectMouseButtonDown(CEGUI::LeftButton);
        for (float step = 20.0f; step <= 100.0f; step += 20.0f)
            context().injectMousePosition(start.d_x + (c.vertical ? 0.0f : step),
                                          start.d_y + (c.vertical ? step : 0.0f));
        context().injectMouseButtonUp(CEGUI::LeftButton);
        EXPECT_GT(value(), 0.0f);
        const CEGUI::Rectf moved = thumb->getUnclippedOuterRect().get();
        EXPECT_GT(c.vertical ? moved.top() - area.top() : moved.left() - area.left(), 50.0f);
    }
}

// The GUI drawn on a cleared 1280 x 720 view; the pixels of the area, row by row.
std::vector<uint32_t> drawnArea(const CEGUI::Rectf& area) {
    QNL::RenderDevice* device = QNL::Graphics::getInstance()->getRenderDevice(0).get();
    device->setRenderTarget(viewTarget());
    device->clearTexture(viewTarget(), D3DXVECTOR4(0, 0, 0, 1));
    GUI::Manager::getInstance()->render();
    unsigned width = 0;
    const std::vector<uint32_t> pixels = readPixels(device, viewTarget()->getResource(), &width);
    std::vector<uint32_t> inside;
    for (int y = int(area.top()); y < int(area.bottom()); ++y)
        for (int x = int(area.left()); x < int(area.right()); ++x)
            inside.push_back(pixels[size_t(y) * width + size_t(x)]);
    return inside;
}

TEST_F(ShippedSkin, anEditBoxWithTheKeyboardShowsItsTextBesideAThinCaret) {
    bindViewTarget(1280, 720);
    GUI::Manager::getInstance()->setViewSize(1280, 720);
    auto* edit = static_cast<CEGUI::Editbox*>(
        addWidget("GameSkin1/Editbox", "caretEdit", "menu", pixelArea(100, 100, 300, 130)));
    edit->setText("1167618212");
    const CEGUI::Rectf area = edit->getUnclippedOuterRect().get();
    const std::vector<uint32_t> idle = drawnArea(area);

    // The caret before the first letter, as a click at the text's start puts it.
    edit->activate();
    ASSERT_TRUE(edit->hasInputFocus());
    edit->setCaretIndex(0);
    const std::vector<uint32_t> typing = drawnArea(area);
    ASSERT_EQ(idle.size(), typing.size());
    size_t changed = 0;
    for (size_t i = 0; i < idle.size(); ++i)
        changed += idle[i] != typing[i];
    // Only the caret's few columns differ, not the whole box.
    EXPECT_GT(changed, 0u);
    EXPECT_LE(changed, size_t(8 * area.getHeight())) << "of " << idle.size() << " pixels";
}

// Presses as quick as a player's: within the GUI's own double-click time and tolerance.
class QuickPresses : public ShippedSkin {
protected:
    void SetUp() override {
        ShippedSkin::SetUp();
        timeout_ = context().getMouseButtonMultiClickTimeout();
        tolerance_ = context().getMouseButtonMultiClickTolerance();
        context().setMouseButtonMultiClickTimeout(CEGUI::GUIContext::DefaultMouseButtonMultiClickTimeout);
        context().setMouseButtonMultiClickTolerance(CEGUI::GUIContext::DefaultMouseButtonMultiClickTolerance);
    }
    void TearDown() override {
        context().setMouseButtonMultiClickTimeout(timeout_);
        context().setMouseButtonMultiClickTolerance(tolerance_);
        ShippedSkin::TearDown();
    }

    static void pressAndRelease() {
        context().injectMouseButtonDown(CEGUI::LeftButton);
        context().injectMouseButtonUp(CEGUI::LeftButton);
    }
    // Presses at the window's centre that many times, the first one no repeat of a press
    // before: a press on another window starts the count afresh.
    static void pressQuickly(CEGUI::Window* window, int presses) {
        context().injectMousePosition(1.0f, 1.0f);
        ASSERT_NE(context().getWindowContainingMouse(), window);
        pressAndRelease();
        const CEGUI::Rectf area = window->getUnclippedOuterRect().get();
        context().injectMousePosition((area.left() + area.right()) / 2.0f, (area.top() + area.bottom()) / 2.0f);
        ASSERT_EQ(context().getWindowContainingMouse(), window);
        for (int press = 0; press < presses; ++press)
            pressAndRelease();
    }
    // Counts the window's event from now on, for as long as the test's windows live.
    int& count(CEGUI::Window* window, const CEGUI::String& event) {
        int& times = counts_.emplace_back(0);
        window->subscribeEvent(event, [&times](const CEGUI::EventArgs&) {
            ++times;
            return false;
        });
        return times;
    }

private:
    std::deque<int> counts_;
    float timeout_ = 0.0f;
    CEGUI::Sizef tolerance_;
};

// A button would click once for a quick double click, a check box toggle once, an arrow step
// once: the GUI makes the second press a double click and sends no press for it.
TEST_F(QuickPresses, eachPressOnAWidgetDoesItsWork) {
    const struct {
        const char* type;
        const char* part; // the child pressed, or the widget itself
        const char* event;
        bool eventOfPart; // whether the part, not the widget, reports the work
        CEGUI::URect area;
    } cases[] = {
        {"GameSkin1/Button", "", "Clicked", false, pixelArea(100, 100, 200, 140)},
        {"GameSkin1/ActionButton", "", "Clicked", false, pixelArea(100, 100, 160, 160)},
        {"GameSkin1/ToolButton", "", "Clicked", false, pixelArea(100, 100, 160, 160)},
        {"GameSkin1/Checkbox", "", "SelectStateChanged", false, pixelArea(100, 100, 250, 130)},
        {"Generic/Image", "", "MouseButtonDown", false, pixelArea(100, 100, 140, 140)},
        {"GameSkin1/VerticalScrollbar", "__auto_incbtn__", "ScrollPositionChanged", false,
         pixelArea(100, 100, 120, 400)},
        {"GameSkin1/HorizontalScrollbar", "__auto_decbtn__", "ScrollPositionChanged", false,
         pixelArea(100, 100, 400, 120)},
        {"GameSkin1/HorizontalScrollbar", "", "ScrollPositionChanged", false, pixelArea(100, 100, 400, 120)},
        {"GameSkin1/VerticalScrollbar", "__auto_thumb__", "ThumbTrackStarted", true, pixelArea(100, 100, 120, 400)},
        {"GameSkin1/Slider", "", "ValueChanged", false, pixelArea(100, 100, 400, 120)},
        {"GameSkin1/Spinner", "__auto_incbtn__", "ValueChanged", false, pixelArea(100, 100, 200, 130)},
    };
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.part);
        CEGUI::Window* widget = addWidget(c.type, "quick" + std::to_string(made++), "menu", c.area);
        if (auto* bar = dynamic_cast<CEGUI::Scrollbar*>(widget)) {
            bar->setDocumentSize(100.0f);
            bar->setPageSize(10.0f);
            bar->setStepSize(1.0f);
            bar->setScrollPosition(std::string(c.part) == "__auto_decbtn__" ? 50.0f : 0.0f);
        }
        CEGUI::Window* part = *c.part ? widget->getChild(c.part) : widget;
        const int& times = count(c.eventOfPart ? part : widget, c.event);
        pressQuickly(part, 3);
        EXPECT_EQ(times, 3);
    }
}

// The save list's rows, the game log's lines, the city's goods and title bar act on a double
// click, and an edit box picks a word; their single clicks arrive all the same.
TEST_F(QuickPresses, aSecondPressOnAWindowThatTakesDoubleClicksIsADoubleClick) {
    const struct {
        const char* type;
        const char* part;
    } cases[] = {{"GameLook/LevelListboxItem", ""}, {"GameLook/LevelListboxItemZh", ""},
                 {"GameLook/LogItem", ""},          {"GameLook/InvItem", ""},
                 {"GameSkin1/Editbox", ""},         {"GameSkin1/FrameWindow", "__auto_titlebar__"}};
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.part);
        CEGUI::Window* widget =
            addWidget(c.type, "double" + std::to_string(made++), "menu", pixelArea(100, 100, 300, 160));
        widget->setText("two words");
        CEGUI::Window* part = *c.part ? widget->getChild(c.part) : widget;
        const int& clicks = count(part, "MouseClick");
        const int& doubleClicks = count(part, "MouseDoubleClick");
        pressQuickly(part, 2);
        EXPECT_EQ(clicks, 2);
        EXPECT_EQ(doubleClicks, 1);
    }
}

} // namespace
