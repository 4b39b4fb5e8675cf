#include "StoreTestSupport.h"

#include "game/store/DefaultIcon.h"
#include "game/store/FSUtils.h"

#include <plat/testing/clock.h>
#include <tests/support/LogMessages.h>

#include <functional>
#include <utility>

using namespace QNL;
using namespace storetest;
using testsupport::logHas;

namespace workshoptest_cases {

class WorkshopTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        Steam::getInstance();
    }
    // Starts an operation and pumps until its handler ran.
    template <class Start>
    Workshop::Result run(Start&& start) {
        bool done = false;
        Workshop::Result result;
        std::vector<WorkshopItem> items;
        start([&](Workshop::Result r) {
            done = true;
            if (r.queryData)
                items = r.queryData->items;
            result = r;
            result.queryData = nullptr;
        });
        waitResult(done, result);
        queried = items;
        return result;
    }
    // Another author's item whose upload names `folder` in its marker.
    PublishedFileId_t publishMap(const std::string& marker) {
        writeText("upload/__folder", marker);
        writeText("upload/version.txt", "1.1.4217\r\n2");
        writeText("upload/localization.csv", "\"ID\",\"shortCode\",\"en\"\n\"1\",\"title\",\"Hills\"\n");
        fs::last_write_time("upload/version.txt", fs::last_write_time("upload/version.txt") - std::chrono::hours(2));
        const PublishedFileId_t id = plat::testing::store::publishItem(
            "Hills", {{"status", "valid"}, {"type", "Map"}, {"game_version", "1.1.4217"}, {"mod_version", "2"}},
            "upload");
        fs::remove_all("upload");
        return id;
    }

    std::vector<WorkshopItem> queried;
};

TEST(WorkshopItem, IdsFoldersAndTemplates) {
    const std::pair<const char*, uint64_t> ids[] = {
        {"123", 123}, {"abc", 0}, {"3000000000", 3000000000ull}, {"18446744073709551616", 0}, {" 7x", 7}};
    for (const auto& [name, id] : ids)
        EXPECT_EQ(WorkshopItem(name, 1).id, id) << name;
    EXPECT_EQ(WorkshopItem("123", 1).getFolder(), "mods/123");
    EXPECT_EQ(WorkshopItem("9", 0).getFolder(), "mods/9");
    EXPECT_EQ(WorkshopItem("9", 7).getFolder(), "mods/9");
    EXPECT_EQ(WorkshopItem("9", 3).getMapDataPath(), "maps/9/map.data");

    fs::create_directory("maps");
    const WorkshopItem map(55, 3, "Dome", "Round");
    ASSERT_TRUE(createItemFolder(map));
    EXPECT_EQ(fs::file_size("maps/55/map.data"), 1048576u);
    EXPECT_EQ(readText("maps/55/localization.csv"),
              "\"ID\",\"shortCode\",\"en\",\"ru\",\"de\",\"pt-Br\",\"fr\",\"zh-CN\",\"pl\",\"it\",\"es\"\n"
              "\"1\",\"title\",\"Dome\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\n"
              "\"2\",\"description\",\"Round\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\n");
    EXPECT_EQ(readText("maps/55/icon.png").substr(1, 3), "PNG");
    EXPECT_EQ(readText("maps/55/mapinfo.lua").rfind("return \n{\n\tformat = 'float',", 0), 0u);
    const std::string heights = readText("maps/55/map.data");
    float centre = 0;
    float corner = 0;
    std::memcpy(&centre, heights.data() + (256 * 512 + 256) * 4, 4);
    std::memcpy(&corner, heights.data(), 4);
    EXPECT_EQ(centre, 40.0f);
    EXPECT_NEAR(corner, -58.77f, 0.01f);
    EXPECT_FALSE(createItemFolder(map));
    WorkshopItem versioned = map;
    versioned.modVersion = 12;
    ASSERT_TRUE(writeVersionFile(versioned));
    EXPECT_EQ(readText("maps/55/version.txt"), "1.1.4217\r\n12");
    {
        const FolderMarker marker(map);
        EXPECT_TRUE(marker.written);
        EXPECT_EQ(readText("maps/55/__folder"), "maps");
    }
    EXPECT_FALSE(fs::exists("maps/55/__folder"));
    LanguageManager::destroyInstance();
}

TEST_F(WorkshopTest, CreateQueryAndUpdateTheAuthorsOwnMap) {
    Workshop::getInstance();
    const Workshop::Result created = run([](auto done) { Workshop::getInstance()->createItem(3, "Dome", "Round", done); });
    ASSERT_TRUE(created.success) << created.message;
    const WorkshopItem item = created.item;
    EXPECT_GE(item.id, 1000000u);
    const std::string folder = "maps/" + std::to_string(item.id);
    for (const char* file : {"localization.csv", "icon.png", "map.data", "mapinfo.lua", "version.txt"})
        EXPECT_TRUE(fs::is_regular_file(folder + "/" + file)) << file;
    EXPECT_FALSE(fs::exists(folder + "/__folder"));

    const Workshop::Result shown =
        run([&](auto done) { Workshop::getInstance()->setItemVisibility(item, true, done); });
    EXPECT_TRUE(shown.item.isPublic);
    const Workshop::Result found = run([](auto done) {
        Workshop::getInstance()->queryItems(3, 3, 1, 0, "english", "", done);
    });
    ASSERT_TRUE(found.success);
    ASSERT_EQ(queried.size(), 1u);
    EXPECT_EQ(queried[0].id, item.id);
    EXPECT_EQ(queried[0].type, 3);
    EXPECT_EQ(queried[0].gameVersion, "1.1.4217");
    EXPECT_EQ(queried[0].modVersion, 1);
    EXPECT_EQ(queried[0].title, "Dome");
    EXPECT_TRUE(queried[0].isPublic);
    EXPECT_EQ(queried[0].previewUrl.rfind("file://", 0), 0u);

    // The update sends each language's texts, then the content with the next mod version.
    writeText(folder + "/localization.csv", "\"ID\",\"shortCode\",\"en\",\"de\"\n\"1\",\"title\",\"Dome\",\"Kuppel\"\n"
                                            "\"2\",\"description\",\"Round\",\"Rund\"\n");
    const Workshop::Result updated = run([&](auto done) { Workshop::getInstance()->updateItem(queried[0], done); });
    ASSERT_TRUE(updated.success);
    EXPECT_EQ(updated.item.modVersion, 2);
    run([](auto done) { Workshop::getInstance()->queryItems(3, 3, 1, 0, "german", "", done); });
    ASSERT_EQ(queried.size(), 1u);
    EXPECT_EQ(queried[0].title, "Kuppel");
    EXPECT_EQ(queried[0].modVersion, 2);

    // A table the reader refuses ends the update with a logged error; nothing is sent.
    writeText(folder + "/localization.csv", "\"ID\",\"shortCode\",\"en\"\n\"1\",\"title\",\"Do\\me\"\n");
    const Workshop::Result refused = run([&](auto done) { Workshop::getInstance()->updateItem(queried[0], done); });
    EXPECT_FALSE(refused.success);
    EXPECT_TRUE(logHas("Error: bad CSV file [" + folder + "/localization.csv]: unknown escape sequence, the item is "
                       "not updated"));
    EXPECT_EQ(readText(folder + "/version.txt"), "1.1.4217\r\n2");
    run([](auto done) { Workshop::getInstance()->queryItems(3, 3, 1, 0, "german", "", done); });
    ASSERT_EQ(queried.size(), 1u);
    EXPECT_EQ(queried[0].modVersion, 2);

    // Withdrawn, it matches no query any more; the other kinds filter by type.
    EXPECT_TRUE(run([&](auto done) { Workshop::getInstance()->deleteItem(item, done); }).success);
    run([](auto done) { Workshop::getInstance()->queryItems(5, 3, 1, 0, "english", "", done); });
    EXPECT_TRUE(queried.empty());
    EXPECT_TRUE(fs::exists(folder));
}

TEST_F(WorkshopTest, SubscribedMapIsSyncedAndUpToDateOnTheNextStart) {
    Steam::getInstance();
    Workshop::getInstance();
    const PublishedFileId_t id = publishMap("maps");
    const std::string target = "maps/" + std::to_string(id);
    const Workshop::Result subscribed = run([&](auto done) {
        Workshop::getInstance()->setSubscribed(WorkshopItem(std::to_string(id), 3), true, done);
    });
    ASSERT_TRUE(subscribed.success);
    frame(3);
    EXPECT_TRUE(logHas("Sync " + std::to_string(id) + " mod successed"));
    EXPECT_TRUE(fs::is_regular_file(target + "/version.txt"));
    EXPECT_TRUE(fs::is_regular_file(target + "/__sync"));
    EXPECT_FALSE(fs::exists(target + "/__folder"));
    EXPECT_EQ(LanguageManager::getInstance()->localize(L"@" + std::to_wstring(id) + L":title@"), L"Hills");

    // The next start: the copy is as new as the install.
    Workshop::destroyInstance();
    Steam::destroyInstance();
    SteamAPI_Shutdown();
    fs::create_directories("mods/555");
    writeText("mods/555/__sync", "\n");
    fs::create_directories("mods/own");
    Steam::getInstance();
    Workshop::getInstance()->syncMods();
    EXPECT_TRUE(logHas("Mod " + std::to_string(id) + " is up to date"));
    EXPECT_FALSE(fs::exists("mods/555"));
    EXPECT_TRUE(fs::exists("mods/own"));
    EXPECT_TRUE(logHas("Sync mods ended"));

    // Unsubscribing removes the synced copy.
    EXPECT_TRUE(run([&](auto done) {
                    Workshop::getInstance()->setSubscribed(WorkshopItem(std::to_string(id), 3), false, done);
                }).success);
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(WorkshopTest, DownloadedMarkersNameOnlyContentFolders) {
    Workshop::getInstance();
    fs::create_directories("save");
    for (const char* marker : {"save", "..", "/tmp", "maps"}) {
        const PublishedFileId_t id = publishMap(marker);
        run([&](auto done) { Workshop::getInstance()->setSubscribed(WorkshopItem(std::to_string(id), 3), true, done); });
        frame(3);
        const std::string root = std::string(marker) == "maps" ? "maps/" : "mods/";
        EXPECT_TRUE(fs::is_regular_file(root + std::to_string(id) + "/version.txt")) << marker;
    }
    EXPECT_TRUE(fs::is_empty("save"));
}

TEST_F(WorkshopTest, AFailedCopyKeepsTheInstalledModAndAWholeOneReplacesIt) {
    Workshop::getInstance();
    const PublishedFileId_t id = publishMap("mods");
    const std::string target = "mods/" + std::to_string(id);
    run([&](auto done) { Workshop::getInstance()->setSubscribed(WorkshopItem(std::to_string(id), 1), true, done); });
    frame(3);
    ASSERT_TRUE(fs::is_regular_file(target + "/__sync"));
    writeText(target + "/stale.txt", "old");
    const fs::path install = Steam::getInstance()->getItemInstallFolder(id);
    const fs::path kept = "kept-install";
    fs::copy(install, kept, fs::copy_options::recursive);

    // Each fault breaks the item's copy part-way or before it starts.
    const std::pair<const char*, std::function<void()>> faults[] = {
        {"a name the listing leaves out", [&] { writeText(install / "sub/a\\b.txt", "b"); }},
        {"the install folder gone", [&] { fs::remove_all(install); }},
    };
    for (const auto& [fault, apply] : faults) {
        apply();
        Workshop::getInstance()->syncItem(id);
        EXPECT_TRUE(logHas("Can't copy directory: sync aborted")) << fault;
        EXPECT_EQ(readText(target + "/version.txt"), "1.1.4217\r\n2") << fault;
        EXPECT_TRUE(fs::is_regular_file(target + "/__sync")) << fault;
        EXPECT_TRUE(fs::is_regular_file(target + "/stale.txt")) << fault;
        EXPECT_FALSE(fs::exists(target + ".partial")) << fault;
        fs::remove_all(install);
        fs::copy(kept, install, fs::copy_options::recursive);
    }

    // A whole copy takes the old one's place, and nothing is left beside it.
    Workshop::getInstance()->syncItem(id);
    EXPECT_TRUE(logHas("Sync " + std::to_string(id) + " mod successed"));
    EXPECT_TRUE(fs::is_regular_file(target + "/__sync"));
    EXPECT_TRUE(fs::is_regular_file(target + "/localization.csv"));
    EXPECT_FALSE(fs::exists(target + "/stale.txt"));
    EXPECT_FALSE(fs::exists(target + ".partial"));
    EXPECT_FALSE(fs::exists(target + ".previous"));

    // What a sync cut off by the end of the program left goes at the next start; folders of
    // other names stay.
    for (const char* folder : {"mods/77.partial", "maps/78.previous", "mods/own.partial", "mods/7x.previous"})
        writeText(std::string(folder) + "/localization.csv", "");
    Workshop::getInstance()->syncMods();
    EXPECT_FALSE(fs::exists("mods/77.partial"));
    EXPECT_FALSE(fs::exists("maps/78.previous"));
    EXPECT_TRUE(logHas("delete what a cut-off sync left: maps/78.previous"));
    EXPECT_TRUE(fs::exists("mods/own.partial"));
    EXPECT_TRUE(fs::exists("mods/7x.previous"));
    EXPECT_TRUE(fs::is_regular_file(target + "/__sync"));
}

TEST_F(WorkshopTest, InstallingASavesModsAcceptsOnlyNumbers) {
    Workshop::getInstance();
    writeText("save/keep.lvl", "x");
    writeText("mods/12/own.txt", "mine");
    const PublishedFileId_t id = publishMap("mods");
    const Workshop::Result none = run([](auto done) {
        Workshop::getInstance()->installMods({"12/../../save", "x", "../save", ""}, done);
    });
    EXPECT_FALSE(none.success);
    EXPECT_EQ(none.message, "@CanNotSubscribeAnyItem@");
    EXPECT_TRUE(fs::exists("save/keep.lvl"));
    EXPECT_TRUE(fs::exists("mods/12/own.txt"));
    const Workshop::Result installed =
        run([&](auto done) { Workshop::getInstance()->installMods({std::to_string(id)}, done); });
    EXPECT_TRUE(installed.success);
    frame(3);
    EXPECT_TRUE(fs::is_regular_file("mods/" + std::to_string(id) + "/__sync"));
}

TEST_F(WorkshopTest, TheAuthorsOwnFolderIsNeitherReplacedBySyncNorRemovedWhenUnsubscribing) {
    Workshop::getInstance();
    const PublishedFileId_t id = publishMap("mods");
    const std::string folder = "mods/" + std::to_string(id);
    run([&](auto done) { Workshop::getInstance()->setSubscribed(WorkshopItem(std::to_string(id), 1), true, done); });
    frame(3);
    fs::remove(folder + "/__sync"); // now it is the player's own work
    writeText(folder + "/edited.txt", "work since the upload");
    Workshop::getInstance()->syncItem(id);
    EXPECT_TRUE(logHas("Folder " + folder + " is not a synced copy: sync aborted"));
    EXPECT_EQ(readText(folder + "/edited.txt"), "work since the upload");
    EXPECT_FALSE(fs::exists(folder + "/__sync"));
    EXPECT_TRUE(run([&](auto done) {
                    Workshop::getInstance()->setSubscribed(WorkshopItem(std::to_string(id), 1), false, done);
                }).success);
    EXPECT_TRUE(fs::is_regular_file(folder + "/version.txt"));
}

TEST_F(WorkshopTest, UnansweredCallsTimeOutAndFailures) {
    plat::testing::ManualClock clock;
    Workshop::getInstance();
    const WorkshopItem item(std::to_string(publishMap("mods")), 1);
    plat::testing::failNext("ISteamUGC::SubmitItemUpdate", 0);
    bool done = false;
    Workshop::Result result;
    Workshop::getInstance()->setItemVisibility(item, true, [&](Workshop::Result r) {
        done = true;
        result = r;
    });
    frame(5);
    EXPECT_FALSE(done);
    clock.advance(Workshop::callTimeoutMs);
    frame();
    ASSERT_TRUE(done);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.message, "@UnknownError@");
    EXPECT_FALSE(result.item.isPublic);

    // Someone else's item cannot be changed; a failed second page drops the first.
    EXPECT_EQ(run([&](auto done) { Workshop::getInstance()->setItemVisibility(item, true, done); }).message,
              "@UnknownError@");
    for (int i = 0; i < 55; ++i)
        plat::testing::store::publishItem("x", {{"status", "valid"}}, "");
    plat::testing::failNext("ISteamUGC::SendQueryUGCRequest", k_EResultFail, 1, 1);
    const Workshop::Result paged =
        run([](auto done) { Workshop::getInstance()->queryItems(5, 1, 1, 0, "english", "", done); });
    EXPECT_FALSE(paged.success);
    EXPECT_TRUE(queried.empty());
    const Workshop::Result onePage =
        run([](auto done) { Workshop::getInstance()->queryItems(5, 1, 1, 1, "english", "", done); });
    EXPECT_TRUE(onePage.success);
    EXPECT_EQ(queried.size(), 50u);
}

} // namespace workshoptest_cases
