// The shipped skin's widgets at work: the slider's and scroll bars' thumbs follow a dragging
// mouse, and an edit box with the keyboard shows its text beside a thin caret.
#include "tests/support/GuiTestSupport.h"

#include <CEGUI/widgets/Editbox.h>
#include <CEGUI/widgets/Scrollbar.h>
#include <CEGUI/widgets/Slider.h>

#include <cstddef>
#include <cstdint>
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

} // namespace
