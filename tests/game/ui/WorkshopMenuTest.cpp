#include "MenuTestSupport.h"

#include <game/frame/Coroutines.h>
#include <game/store/Curl.h>
#include <game/store/Steam.h>
#include <game/store/UrlImageCache.h>
#include <game/store/WindowBrowseWorkshop.h>
#include <game/store/Workshop.h>

#include <plat/steam.h>
#include <plat/testing/config.h>

namespace workshopmenutest {

class WorkshopMenuTest : public menutest::MenuTest {
protected:
    void SetUp() override {
        // A store that an earlier test started goes first: this one runs without a store.
        release();
        plat::testing::setConfig("BRK_STORE", "unavailable");
        menutest::MenuTest::SetUp();
    }
    void TearDown() override {
        menutest::MenuTest::TearDown();
        release();
        plat::testing::resetConfig();
    }
    static void release() {
        QNL::clearCoroutines();
        QNL::UrlImageCache::destroyInstance();
        QNL::Curl::destroyInstance();
        QNL::Workshop::destroyInstance();
        QNL::Steam::destroyInstance();
        SteamAPI_Shutdown();
    }
};

TEST_F(WorkshopMenuTest, workshopButtonOpensTheBrowseWindowAndHidingTheMenuClosesIt) {
    EXPECT_EQ(menuWindow()->getBrowseWorkshopWindow(), nullptr);
    guitest::clickOn(menuButton("Workshop"));
    QNL::WindowBrowseWorkshop* window = menuWindow()->getBrowseWorkshopWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->getRoot()->isVisible());
    EXPECT_TRUE(window->getRoot()->getModalState());
    // Without a store the query ends at once with its message; the filters are usable again.
    EXPECT_EQ(QNL::WindowManager::getInstance()->getPendingMessage(), "@SteamNotAvailable@");
    EXPECT_FALSE(window->modTypeCombobox->isDisabled());
    EXPECT_EQ(std::string(window->statusLabel->getText().c_str()), "");

    menuWindow()->getRoot()->hide();
    EXPECT_FALSE(window->getRoot()->isVisible());
}

} // namespace workshopmenutest
