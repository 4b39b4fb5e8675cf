#include "BrowseTestSupport.h"

#include "game/store/ModOption.h"
#include "game/store/WindowBrowseWorkshop.h"
#include "game/store/WorkshopItemView.h"
#include "game/ui/WindowManager.h"

#include <CEGUI/CEGUI.h>
#include <lua.hpp>

#include <string>
#include <vector>

using namespace QNL;
using namespace browsetest;

namespace browseworkshoptest_cases {

class BrowseWorkshopTest : public BrowseFixture {
protected:
    void TearDown() override {
        for (WorkshopItemView* view : views) {
            CEGUI::WindowManager::getSingleton().destroyWindow(view->rootWindow);
            delete view;
        }
        views.clear();
        window.reset();
        WindowManager::destroyInstance();
        BrowseFixture::TearDown();
    }
    WorkshopItemView* makeView(const WorkshopItem& item) {
        views.push_back(new WorkshopItemView(item, "GUI/layouts/WorkshopItemView.layout"));
        return views.back();
    }
    // Another author's public map with a preview image.
    PublishedFileId_t publishMap(const std::string& title) {
        std::ofstream("preview.png", std::ios::binary) << pngBytes();
        return plat::testing::store::publishItem(
            title, {{"status", "valid"}, {"type", "Map"}, {"game_version", "1.1.4217"}, {"mod_version", "1"}},
            "", 7, "preview.png");
    }
    static std::string text(CEGUI::Window* window) { return window->getText().c_str(); }

    std::vector<WorkshopItemView*> views;
    std::unique_ptr<WindowBrowseWorkshop> window;
};

TEST_F(BrowseWorkshopTest, ItemViewWarnsOfOtherGameVersions) {
    const char* const yellow = "tl:FFFFFF00 tr:FFFFFF00 bl:FFFFFF00 br:FFFFFF00";
    const char* const red = "tl:FFFF0000 tr:FFFF0000 bl:FFFF0000 br:FFFF0000";
    struct Case {
        const char* version;
        bool warned;
        const char* colour;
    };
    const Case cases[] = {{"1.1.4217", false, nullptr}, {"1.1.4100", true, yellow}, {"1.0.9999", true, red},
                          {"2.1.4217", true, red},      {"1.10.1", true, red},      {"", true, red}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        WorkshopItem item("77", 3, 1, "Hills", "Rolling");
        item.gameVersion = c.version;
        WorkshopItemView* view = makeView(item);
        EXPECT_EQ(text(view->titleLabel), "Hills");
        EXPECT_EQ(text(view->descriptionLabel), "Rolling");
        EXPECT_EQ(view->warningImage->isVisible(), c.warned);
        if (c.warned) {
            EXPECT_EQ(std::string(view->warningImage->getTooltipText().c_str()),
                      std::string("v") + c.version);
            EXPECT_EQ(view->warningImage->getProperty("ImageColours"), c.colour);
        }
        // Not subscribed: only the subscribe button shows.
        EXPECT_TRUE(view->subscribeButton->isVisible());
        EXPECT_FALSE(view->unsubscribeButton->isVisible());
    }
    // Refreshed to the game's version: hidden, the old tooltip kept.
    WorkshopItemView* view = views[1];
    view->item.gameVersion = "1.1.4217";
    view->refreshContent();
    EXPECT_FALSE(view->warningImage->isVisible());
    EXPECT_EQ(std::string(view->warningImage->getTooltipText().c_str()), "v1.1.4100");
}

TEST_F(BrowseWorkshopTest, ItemViewShowsTheIconOfALocalItemAndNoAddressFromARecord) {
    storetest::writeText("mods/123/icon.png", pngBytes());
    WorkshopItemView* withIcon = makeView(WorkshopItem("123", 1, 1, "Mod", ""));
    EXPECT_EQ(withIcon->previewImage->getProperty("StretchedImage"), "@mods/123/icon.png");
    WorkshopItemView* without = makeView(WorkshopItem("124", 1, 1, "Mod", ""));
    EXPECT_EQ(without->previewImage->getProperty("StretchedImage"), "");
    // A record's address that names a local file is not read (nor removed when no image).
    storetest::writeText("save/a.lvl", "save");
    WorkshopItem record("125", 1, 1, "Mod", "");
    record.previewUrl = "@save/a.lvl";
    WorkshopItemView* local = makeView(record);
    EXPECT_EQ(local->previewImage->getProperty("StretchedImage"), "");
    EXPECT_TRUE(fs::exists("save/a.lvl"));
}

// The GUI reads markup in text, and a font or image it lacks throws when the text is drawn:
// texts from a workshop item or a mod are shown as they are.
TEST_F(BrowseWorkshopTest, MarkupInAnItemsOrAModsTextsIsShownAsItIs) {
    CEGUI::Window* root = guitest::context().getRootWindow();
    WorkshopItem item("77", 3, 1, "[font='NoSuchFont']Hills", "[image='No/Such']Rolling");
    item.gameVersion = "[font='NoSuchFont']2";
    WorkshopItemView* view = makeView(item);
    root->addChild(view->rootWindow);
    EXPECT_EQ(text(view->titleLabel), "[font='NoSuchFont']Hills");
    EXPECT_EQ(text(view->descriptionLabel), "[image='No/Such']Rolling");
    EXPECT_EQ(std::string(view->warningImage->getTooltipText().c_str()), "v\\[font='NoSuchFont']2");
    EXPECT_NO_THROW(guitest::context().draw());
    root->removeChild(view->rootWindow);

    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, "package.preload['scripts/system/options'] = function() "
                     "function resetOptionsIndex() end end");
    storetest::writeText("mods/m/options.lua",
                         "return {o = {type = 'enum', name = \"[font='NoSuchFont']n\", "
                         "tooltip = \"[image='No/Such']t\", values = {\"[font='NoSuchFont']a\"}, default = 1}}");
    std::vector<ModOption> options;
    std::string error;
    ASSERT_TRUE(loadModOptions(true, error, "m", L, options)) << error;
    ASSERT_EQ(options.size(), 1u);
    root->addChild(options[0].widget);
    options[0].rebuildEnumItems();
    options[0].getCombobox()->showDropList();
    EXPECT_NO_THROW(guitest::context().draw());
    EXPECT_EQ(std::string(options[0].getCombobox()->getText().c_str()), "[font='NoSuchFont']a");
    EXPECT_EQ(std::string(options[0].widget->getChild("caption")->getTooltipText().c_str()), "\\[image='No/Such']t");
    root->removeChild(options[0].widget);
    CEGUI::WindowManager::getSingleton().destroyWindow(options[0].widget);
    lua_close(L);
}

TEST_F(BrowseWorkshopTest, QueryShowsRowsWithPreviewsAndSubscribes) {
    Steam::getInstance();
    const PublishedFileId_t first = publishMap("Hills");
    const PublishedFileId_t second = publishMap("Coast");
    window = std::make_unique<WindowBrowseWorkshop>();
    window->init();
    EXPECT_EQ(window->modTypeCombobox->getItemCount(), 5u);
    EXPECT_EQ(window->browseTypeCombobox->getItemCount(), 3u);
    EXPECT_EQ(window->pageCombobox->getItemCount(), 1u);
    window->show();
    window->query();
    EXPECT_TRUE(window->modTypeCombobox->isDisabled());
    ASSERT_TRUE(frameUntil([&] { return window->itemViews.size() == 2; }));
    EXPECT_FALSE(window->modTypeCombobox->isDisabled());
    EXPECT_EQ(window->pageCombobox->getItemCount(), 1u);

    // The rows are named by their ids, 100 pixels apart, and show their previews.
    std::set<std::string> names;
    for (size_t i = 0; i < 2; ++i) {
        WorkshopItemView* view = window->itemViews[i];
        names.insert(view->rootWindow->getName().c_str());
        EXPECT_EQ(view->rootWindow->getPosition().d_y.d_offset, 100.0f * static_cast<float>(i));
        const std::string key = view->item.previewUrl;
        ASSERT_EQ(key.rfind("file://", 0), 0u) << key;
        ASSERT_TRUE(frameUntil([&] { return view->previewImage->getProperty("StretchedImage") == key; }));
        EXPECT_TRUE(fs::is_regular_file(UrlImageCache::cachePathOf(key)));
    }
    EXPECT_EQ(names, (std::set<std::string>{std::to_string(first), std::to_string(second)}));

    // Subscribing swaps the row's buttons when the store has answered.
    WorkshopItemView* row = window->itemViews[0];
    guitest::clickOn(row->subscribeButton);
    EXPECT_TRUE(row->subscribeButton->isDisabled());
    ASSERT_TRUE(frameUntil([&] { return !row->subscribeButton->isDisabled(); }));
    EXPECT_FALSE(row->subscribeButton->isVisible());
    EXPECT_TRUE(row->unsubscribeButton->isVisible());
    EXPECT_EQ(Steam::getInstance()->subscribedItems.count(row->item.id), 1u);

    // Closing empties the rows and frees the previews.
    const std::string key = row->item.previewUrl;
    window->onClose();
    EXPECT_FALSE(window->getRoot()->isVisible());
    EXPECT_TRUE(window->itemViews.empty());
    EXPECT_FALSE(CEGUI::ImageManager::getSingleton().isDefined(key));
}

TEST_F(BrowseWorkshopTest, StatusLineAndPageCounts) {
    struct Case {
        uint32_t needUpdate;
        bool downloading;
        uint64_t done;
        uint64_t total;
        const char* text;
    };
    const Case cases[] = {
        {2, false, 0, 0, "@Updates@: 2"},
        {2, true, 1536, 4096, "@Updates@: 2 - 37% (1.50 / 4.00 KiB)"},
        {1, true, 1073741824ull, 2147483648ull, "@Updates@: 1 - 50% (1048576.00 / 2097152.00 KiB)"},
        {1, true, 0, 0, "@Updates@: 1 - 0% (0.00 / 0.00 KiB)"},
        {0, true, 1536, 4096, "@UpToDate@"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowBrowseWorkshop::statusText(c.needUpdate, c.downloading, c.done, c.total), c.text);
    // A total beyond 1000 pages, up to the largest the store can report, gives 1000 pages.
    const std::pair<uint32_t, uint32_t> pages[] = {
        {0, 0}, {1, 1}, {50, 1}, {51, 2}, {100, 2}, {101, 3}, {50000, 1000}, {50001, 1000}, {4294967295u, 1000}};
    for (const auto& [total, count] : pages)
        EXPECT_EQ(WindowBrowseWorkshop::pageCountOf(total), count) << total;

    // Without a store the line is empty.
    plat::testing::setConfig("BRK_STORE", "unavailable");
    window = std::make_unique<WindowBrowseWorkshop>();
    window->init();
    window->refreshStatus();
    EXPECT_EQ(text(window->statusLabel), "");
}

} // namespace browseworkshoptest_cases
