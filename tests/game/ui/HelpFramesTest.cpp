// The mouse-button help frames of the tools, their big twins and the speech bubbles.
#include "tests/support/GuiTestSupport.h"

#include <game/actions/ToolHelp.h>
#include <game/config/LanguageManager.h>
#include <game/ui/WindowManager.h>

#include <CEGUI/Font.h>
#include <CEGUI/FontManager.h>
#include <CEGUI/falagard/ImageryComponent.h>
#include <CEGUI/falagard/ImagerySection.h>
#include <CEGUI/falagard/TextComponent.h>
#include <CEGUI/falagard/WidgetLookFeel.h>
#include <CEGUI/falagard/WidgetLookManager.h>

#include <array>
#include <string>
#include <vector>

using namespace guitest;
using QNL::WindowManager;

namespace helpframestest {

class HelpFramesTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        QNL::LanguageManager* language = QNL::LanguageManager::getInstance();
        language->addString(L"help_place", L"Place", false);
        language->addString(L"key_r", L"R", false);
        language->addString(L"key_umlaut", L"\u00c4", false);
        language->addString(L"help_umlaut", L"Geb\u00e4ude platzieren", false);
    }
    void TearDown() override {
        WindowManager::getInstance()->deinit();
        WindowManager::destroyInstance();
        QNL::LanguageManager::destroyInstance();
        GuiTest::TearDown();
    }
    static CEGUI::Rectf area(CEGUI::Window* window) { return window->getUnclippedOuterRect().get(); }
};

TEST_F(HelpFramesTest, framesStackCentredAndOnlyTheAskedNumberShows) {
    WindowManager* windows = WindowManager::getInstance();
    const float layerWidth = layer("instruction")->getPixelSize().d_width;
    ASSERT_EQ(layer("instruction")->getPixelSize().d_height, 720.0f);
    windows->createHelpFrame(3);
    windows->createBigHelpFrame(3);
    ASSERT_EQ(windows->getHelpFrames().size(), 3u);
    ASSERT_EQ(windows->getBigHelpFrames().size(), 3u);
    const float smallTops[] = {295.0f, 340.0f, 385.0f};
    const float bigHeight = windows->getBigHelpFrames()[0]->getPixelSize().d_height;
    const float bigWidth = windows->getBigHelpFrames()[0]->getPixelSize().d_width;
    for (size_t i = 0; i < 3; ++i) {
        CEGUI::Window* frame = windows->getHelpFrames()[i];
        EXPECT_TRUE(frame->isVisible()) << i;
        EXPECT_EQ(area(frame).left(), 0.0f) << i;
        EXPECT_EQ(area(frame).top(), smallTops[i]) << i;
        EXPECT_EQ(area(frame).getHeight(), 40.0f) << i;
        CEGUI::Window* big = windows->getBigHelpFrames()[i];
        EXPECT_EQ(area(big).left(), layerWidth / 2.0f - bigWidth / 2.0f) << i;
        EXPECT_EQ(area(big).top(), 360.0f + static_cast<float>(i) * (bigHeight + 5.0f)) << i;
        EXPECT_TRUE(frame->isMousePassThroughEnabled());
    }
    // Fewer frames hide the rest, none are made or destroyed; 0 hides them all.
    windows->createHelpFrame(1);
    ASSERT_EQ(windows->getHelpFrames().size(), 3u);
    EXPECT_EQ(area(windows->getHelpFrames()[0]).top(), 340.0f);
    EXPECT_FALSE(windows->getHelpFrames()[1]->isVisible());
    windows->createHelpFrame(0);
    for (CEGUI::Window* frame : windows->getHelpFrames())
        EXPECT_FALSE(frame->isVisible());
}

TEST_F(HelpFramesTest, aFrameShowsItsImageAndTranslatedTextsAndAnIndexPastTheFramesIsIgnored) {
    WindowManager* windows = WindowManager::getInstance();
    windows->createHelpFrame(2);
    windows->setHelpFrame(1, "@key_r@", "GameSkin1/ButtonHelp_n", "@help_place@");
    CEGUI::Window* frame = windows->getHelpFrames()[1];
    EXPECT_EQ(frame->getProperty("ImageLeft"), "GameSkin1/ButtonHelp_n");
    EXPECT_EQ(frame->getProperty("UsedLeft"), "[font='DejaVuSans-Bold-12']R");
    EXPECT_EQ(frame->getProperty("UsedRigth"), "[font='DejaVuSans-Bold']Place");
    windows->setHelpFrame(2, "", "GameSkin1/ButtonHelp_left", "@help_place@");
    EXPECT_EQ(windows->getHelpFrames().size(), 2u);
    // Letters beyond ASCII reach the frame as the letters they are.
    windows->setHelpFrame(1, "@key_umlaut@", "GameSkin1/ButtonHelp_n", "@help_umlaut@");
    const auto gui = [](const char* utf8) { return CEGUI::String(reinterpret_cast<const CEGUI::utf8*>(utf8)); };
    EXPECT_EQ(frame->getProperty("UsedLeft"), gui(u8"[font='DejaVuSans-Bold-12']\u00c4"));
    EXPECT_EQ(frame->getProperty("UsedRigth"), gui(u8"[font='DejaVuSans-Bold']Geb\u00e4ude platzieren"));
    // In Chinese the right text has no font of its own.
    QNL::LanguageManager::getInstance()->locale = "zh-CN";
    windows->setHelpFrame(0, "", "GameSkin1/ButtonHelp_left", "@help_place@");
    EXPECT_EQ(windows->getHelpFrames()[0]->getProperty("UsedRigth"), "Place");
}

// The tool's lines reach the frames once; an empty list hides them.
TEST_F(HelpFramesTest, aToolsHelpLinesFillTheFrames) {
    WindowManager* windows = WindowManager::getInstance();
    const std::vector<std::array<std::string, 3>> lines = {
        {"@help_place@", "GameSkin1/ButtonHelp_left", ""},
        {"@help_place@", "GameSkin1/ButtonHelp_n", "@key_r@"},
    };
    windows->showToolHelp(lines);
    ASSERT_EQ(windows->getHelpFrames().size(), 2u);
    EXPECT_TRUE(windows->getHelpFrames()[1]->isVisible());
    EXPECT_EQ(windows->getHelpFrames()[1]->getProperty("UsedLeft"), "[font='DejaVuSans-Bold-12']R");
    EXPECT_EQ(windows->getHelpFrames()[0]->getProperty("UsedRigth"), "[font='DejaVuSans-Bold']Place");
    windows->getHelpFrames()[0]->setProperty("UsedRigth", "");
    windows->showToolHelp(lines);
    EXPECT_EQ(windows->getHelpFrames()[0]->getProperty("UsedRigth"), "") << "unchanged lines are not set again";
    windows->showToolHelp({});
    EXPECT_FALSE(windows->getHelpFrames()[0]->isVisible());
    EXPECT_FALSE(windows->getHelpFrames()[1]->isVisible());
}

// A key label wider than its key picture gets a picture that holds it, and the help text
// moves right along; a label that fits keeps the picture's width, in both kinds of frame.
TEST_F(HelpFramesTest, aKeyLabelFitsItsKeyPicture) {
    WindowManager* windows = WindowManager::getInstance();
    windows->createHelpFrame(1);
    windows->createBigHelpFrame(1);
    const CEGUI::Font& font = CEGUI::FontManager::getSingleton().get("DejaVuSans-Bold-12");
    const struct {
        CEGUI::Window* frame;
        float keyWidth;
    } frames[] = {{windows->getHelpFrames()[0], 32.0f}, {windows->getBigHelpFrames()[0], 40.0f}};
    for (const auto& f : frames)
        for (const char* label : {"", "R", "lshift", "ctrl+alt+F11", "R"}) {
            SCOPED_TRACE(std::string(f.frame->getType().c_str()) + " " + label);
            if (f.frame == windows->getHelpFrames()[0])
                windows->setHelpFrame(0, label, "GameSkin1/ButtonHelp_n", "@help_place@");
            else
                windows->setBigHelpFrame(0, label, "GameSkin1/ButtonHelp_n", "@help_place@");
            const CEGUI::ImagerySection& look = CEGUI::WidgetLookManager::getSingleton()
                                                    .getWidgetLook(f.frame->getLookNFeel())
                                                    .getImagerySection("main");
            std::vector<CEGUI::Rectf> images, texts;
            for (auto i = look.getImageryComponentIterator(); !i.isAtEnd(); ++i)
                images.push_back(i.getCurrentValue().getComponentArea().getPixelRect(*f.frame));
            for (auto i = look.getTextComponentIterator(); !i.isAtEnd(); ++i)
                texts.push_back(i.getCurrentValue().getComponentArea().getPixelRect(*f.frame));
            ASSERT_EQ(images.size(), 2u);
            ASSERT_EQ(texts.size(), 2u);
            const CEGUI::Rectf& key = images[1];
            // The label lies on the key's face, the middle 20 of the picture's 32 pixels.
            const float extent = font.getTextExtent(label);
            if (extent <= f.keyWidth)
                EXPECT_EQ(key.getWidth(), f.keyWidth);
            else
                EXPECT_GE(key.getWidth() * 20.0f / 32.0f, extent);
            EXPECT_EQ(texts[0].left(), key.left());
            EXPECT_EQ(texts[0].getWidth(), key.getWidth()) << "the label centred on the picture";
            EXPECT_EQ(texts[1].left(), key.right() + 6.0f);
            EXPECT_EQ(texts[1].right(), f.frame->getPixelSize().d_width - 4.0f);
        }
}

TEST_F(HelpFramesTest, aBubbleOfNoSizeIs119By83OnTheIconsLayer) {
    WindowManager* windows = WindowManager::getInstance();
    const struct {
        unsigned width, height;
        float shownWidth, shownHeight;
    } cases[] = {{0, 0, 119.0f, 83.0f}, {200, 0, 200.0f, 83.0f}, {50, 60, 50.0f, 60.0f}};
    for (const auto& c : cases) {
        CEGUI::Window* bubble = windows->createBubble(c.width, c.height);
        ASSERT_NE(bubble, nullptr);
        EXPECT_EQ(bubble->getParent(), layer("icons"));
        EXPECT_TRUE(bubble->isVisible());
        EXPECT_FALSE(bubble->isClippedByParent());
        EXPECT_EQ(bubble->getPixelSize().d_width, c.shownWidth);
        EXPECT_EQ(bubble->getPixelSize().d_height, c.shownHeight);
        CEGUI::WindowManager::getSingleton().destroyWindow(bubble);
    }
}

} // namespace helpframestest
