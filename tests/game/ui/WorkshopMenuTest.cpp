#include "MenuTestSupport.h"

#include <game/frame/Coroutines.h>
#include <game/store/Curl.h>
#include <game/store/Steam.h>
#include <game/store/UrlImageCache.h>
#include <game/store/WindowBrowseWorkshop.h>
#include <game/store/WindowInstalledMods.h>
#include <game/store/WorkshopItemView.h>
#include <game/store/Workshop.h>

#include <plat/steam.h>
#include <plat/testing/config.h>

#include <filesystem>
#include <fstream>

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

TEST_F(WorkshopMenuTest, theModsWindowOpensTheBrowseWindowAndItsCloseRebuildsTheModsList) {
    std::filesystem::create_directories("mods/a");
    std::ofstream("mods/a/localization.csv") << "\"ID\",\"shortCode\",\"en\"\n";
    QNL::WindowInstalledMods* mods = menuWindow()->openModsWindow();
    QNL::WindowBrowseWorkshop* window = mods->getBrowseWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->getRoot()->isVisible());
    guitest::clickOn(mods->get("browseWorkshopButton"));
    EXPECT_TRUE(window->getRoot()->isVisible());
    EXPECT_TRUE(window->getRoot()->getModalState());
    EXPECT_TRUE(mods->getRoot()->isVisible());
    // Without a store the query ends at once with its message; the filters are usable again.
    EXPECT_EQ(QNL::WindowManager::getInstance()->getPendingMessage(), "@SteamNotAvailable@");
    EXPECT_FALSE(window->modTypeCombobox->isDisabled());
    EXPECT_EQ(std::string(window->statusLabel->getText().c_str()), "");

    // A mod switched on and not saved is lost when the browse window closes over the list.
    ASSERT_EQ(mods->getRows().size(), 1u);
    mods->getRows()[0]->item.isActive = true;
    guitest::clickOn(window->get("okButton"));
    EXPECT_FALSE(window->getRoot()->isVisible());
    ASSERT_EQ(mods->getRows().size(), 1u);
    EXPECT_FALSE(mods->getRows()[0]->item.isActive);

    guitest::clickOn(mods->get("browseWorkshopButton"));
    menuWindow()->getRoot()->hide();
    EXPECT_FALSE(window->getRoot()->isVisible());
    std::filesystem::remove_all("mods");
}

} // namespace workshopmenutest
