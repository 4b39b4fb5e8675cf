// The handlers of input that no window took: a click into the world ends typing; the game-log
// entry point for native code.
#include "tests/support/GuiTestSupport.h"

#include <game/ui/WindowFunctions.h>
#include <game/ui/WindowLogs.h>

#include <CEGUI/InputEvent.h>

using namespace guitest;

namespace eventfunctionstest {

class EventFunctionsTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        menuShown = layer("menu")->isVisible();
        layer("menu")->setVisible(true);
    }
    void TearDown() override {
        layer("menu")->setVisible(menuShown);
        GuiTest::TearDown();
    }
    bool menuShown = false;
};


TEST_F(EventFunctionsTest, aClickIntoTheWorldTakesTheFocusFromAnEditBoxOnly) {
    const CEGUI::MouseEventArgs click(nullptr);
    CEGUI::Window* edit = addWidget("GameSkin1/Editbox", "eventsEdit", "menu", box(0.1f, 0.1f, 0.3f, 0.15f));
    CEGUI::Window* plain = addWidget("DefaultWindow", "eventsPlain", "menu", box(0.5f, 0.5f, 0.6f, 0.6f));
    edit->activate();
    ASSERT_TRUE(edit->isActive());
    EXPECT_TRUE(QNL::isEditboxActive());
    EXPECT_TRUE(QNL::onNonGuiClick(click));
    EXPECT_FALSE(edit->isActive());
    EXPECT_FALSE(QNL::isEditboxActive());

    plain->activate();
    ASSERT_TRUE(plain->isActive());
    EXPECT_FALSE(QNL::isEditboxActive());
    EXPECT_TRUE(QNL::onNonGuiClick(click));
    EXPECT_TRUE(plain->isActive()) << "a click leaves any other active window alone";
}

TEST(EventFunctionsLog, nativeLinesReachTheLogUnchangedButDebugOnes) {
    QNL::addUILog(L"no window yet", QNL::LOG_INFO, QNL::LOG_COLOR_NORMAL);
    QNL::WindowLogs logs;
    const D3DXVECTOR2 where(4.0f, 5.0f);
    const unsigned kinds[] = {QNL::LOG_INFO, QNL::LOG_TRAVEL, QNL::LOG_DEBUG, QNL::LOG_POPULATION, 64};
    for (unsigned kind : kinds)
        QNL::addUILog(L"k\u00e9", kind, QNL::LOG_COLOR_NOTIFY, &where, 9);
    const std::vector<QNL::WindowLogs::Entry> entries = logs.entries();
    ASSERT_EQ(entries.size(), 4u);
    const int kept[] = {QNL::LOG_INFO, QNL::LOG_TRAVEL, QNL::LOG_POPULATION, 64};
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].kind, kept[i]);
        EXPECT_EQ(entries[i].text, u"k\u00e9");
        EXPECT_EQ(entries[i].colour, QNL::LOG_COLOR_NOTIFY);
        EXPECT_EQ(entries[i].uid, 9u);
        ASSERT_TRUE(entries[i].position.has_value());
        EXPECT_EQ(entries[i].position->x, 4.0f);
    }
}

} // namespace eventfunctionstest
