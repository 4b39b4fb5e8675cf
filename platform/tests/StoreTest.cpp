#include <plat/steam.h>
#include <plat/testing/config.h>
#include <plat/testing/faults.h>
#include <plat/testing/store.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace offlinestore {

// Records whatever the store delivers.
class Receiver {
public:
    void onReceived(UserStatsReceived_t* r) { received.push_back(r->m_eResult); }
    void onStored(UserStatsStored_t* r) { stored.push_back(r->m_eResult); }
    void onAchievement(UserAchievementStored_t* r) { achievements.push_back(r->m_rgchAchievementName); }
    void onSubscribed(RemoteStoragePublishedFileSubscribed_t* r) { subscribed.push_back(r->m_nPublishedFileId); }
    void onInstalled(ItemInstalled_t* r) { installed.push_back(r->m_nPublishedFileId); }

    std::vector<EResult> received;
    std::vector<EResult> stored;
    std::vector<std::string> achievements;
    std::vector<PublishedFileId_t> subscribed;
    std::vector<PublishedFileId_t> installed;

    CCallback<Receiver, UserStatsReceived_t> a{this, &Receiver::onReceived};
    CCallback<Receiver, UserStatsStored_t> b{this, &Receiver::onStored};
    CCallback<Receiver, UserAchievementStored_t> c{this, &Receiver::onAchievement};
    CCallback<Receiver, RemoteStoragePublishedFileSubscribed_t> d{this, &Receiver::onSubscribed};
    CCallback<Receiver, ItemInstalled_t> e{this, &Receiver::onInstalled};
};

// Waits for one call result by pumping.
template <class P>
struct Answer {
    void onResult(P* r, bool) {
        result = *r;
        done = true;
    }
    P wait(SteamAPICall_t call, int maxPumps = 10) {
        done = false;
        holder.Set(call, this, &Answer::onResult);
        for (int i = 0; i < maxPumps && !done; ++i)
            SteamAPI_RunCallbacks();
        return result;
    }
    P result{};
    bool done = false;
    CCallResult<Answer, P> holder;
};

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::current_path() / "store";
        plat::testing::setConfig("BRK_STORE_DIR", dir.string());
        fs::create_directories(dir);
        std::ofstream(dir / "schema.txt") << "stat buildings\nstat nights\nachievement 00_achieve\n";
        ASSERT_TRUE(SteamAPI_Init());
    }
    void TearDown() override {
        SteamAPI_Shutdown();
        plat::testing::store::setLatency(-1);
        plat::testing::clearFaults();
        plat::testing::resetConfig();
    }
    // A new community item of the app; 0 when the store refuses it.
    static PublishedFileId_t createItem() {
        Answer<CreateItemResult_t> created;
        const PublishedFileId_t id =
            created.wait(SteamUGC()->CreateItem(SteamUtils()->GetAppID(), k_EWorkshopFileTypeCommunity))
                .m_nPublishedFileId;
        return created.result.m_eResult == k_EResultOK ? id : 0;
    }
    static void pump(int n) {
        for (int i = 0; i < n; ++i)
            SteamAPI_RunCallbacks();
    }

    fs::path dir;
};

TEST_F(StoreTest, AnswersArriveOnlyInsidePumpsAfterTheLatency) {
    plat::testing::store::setLatency(3);
    Receiver receiver;
    ASSERT_TRUE(SteamUserStats()->RequestCurrentStats());
    pump(2);
    EXPECT_TRUE(receiver.received.empty());
    pump(1);
    EXPECT_EQ(receiver.received, std::vector<EResult>{k_EResultOK});
    EXPECT_EQ(plat::testing::store::pendingCount(), 0u);
}

TEST_F(StoreTest, StatisticsSurviveARestartAndUnknownNamesAreRefused) {
    Receiver receiver;
    ISteamUserStats* stats = SteamUserStats();
    EXPECT_TRUE(stats->SetStat("buildings", 12));
    EXPECT_FALSE(stats->SetStat("bulidings", 3));
    EXPECT_FALSE(stats->SetAchievement("99_achieve"));
    EXPECT_TRUE(stats->SetAchievement("00_achieve"));
    EXPECT_TRUE(stats->StoreStats());
    pump(1);
    EXPECT_EQ(receiver.stored, std::vector<EResult>{k_EResultOK});
    EXPECT_EQ(receiver.achievements, std::vector<std::string>{"00_achieve"});
    // An achievement already stored is not announced again.
    EXPECT_TRUE(stats->StoreStats());
    pump(1);
    EXPECT_EQ(receiver.achievements.size(), 1u);

    SteamAPI_Shutdown();
    ASSERT_TRUE(SteamAPI_Init());
    int32_t value = 0;
    bool achieved = false;
    EXPECT_TRUE(SteamUserStats()->GetStat("buildings", &value));
    EXPECT_TRUE(SteamUserStats()->GetAchievement("00_achieve", &achieved));
    EXPECT_EQ(value, 12);
    EXPECT_TRUE(achieved);

    plat::testing::failNext("ISteamUserStats::StoreStats", k_EResultNoConnection);
    SteamUserStats()->StoreStats();
    pump(1);
    EXPECT_EQ(receiver.stored.back(), k_EResultNoConnection);
}

TEST_F(StoreTest, StatisticsThatCannotBeWrittenAreReportedAsNotStored) {
    Receiver receiver;
    // A place where the file cannot be written: the store says so, announces no
    // achievement, and leaves nothing half-written beside it.
    fs::create_directory(dir / "stats.txt");
    EXPECT_TRUE(SteamUserStats()->SetStat("buildings", 12));
    EXPECT_TRUE(SteamUserStats()->SetAchievement("00_achieve"));
    EXPECT_TRUE(SteamUserStats()->StoreStats());
    pump(1);
    EXPECT_EQ(receiver.stored, std::vector<EResult>{k_EResultFail});
    EXPECT_TRUE(receiver.achievements.empty());
    EXPECT_TRUE(fs::is_directory(dir / "stats.txt"));
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().rfind("stats.txt.", 0), std::string::npos) << entry.path();
    // Once it can be written, the values and the achievement are stored after all.
    fs::remove(dir / "stats.txt");
    EXPECT_TRUE(SteamUserStats()->StoreStats());
    pump(1);
    EXPECT_EQ(receiver.stored.back(), k_EResultOK);
    EXPECT_EQ(receiver.achievements, std::vector<std::string>{"00_achieve"});
}

TEST_F(StoreTest, CreateUpdateQuerySubscribeAndInstall) {
    Receiver receiver;
    ISteamUGC* ugc = SteamUGC();
    const AppId_t app = SteamUtils()->GetAppID();
    EXPECT_EQ(app, 1u);
    const PublishedFileId_t id = createItem();
    ASSERT_NE(id, 0u);

    fs::create_directories("author/sub");
    std::ofstream("author/sub/version.txt") << "1.1.4217\r\n3";
    std::ofstream("author/icon.png") << "png";
    const auto stamp = fs::last_write_time("author/sub/version.txt") - std::chrono::hours(5);
    fs::last_write_time("author/sub/version.txt", stamp);
    const UGCUpdateHandle_t update = ugc->StartItemUpdate(app, id);
    ugc->SetItemTitle(update, "Dome");
    ugc->SetItemContent(update, fs::absolute("author").c_str());
    ugc->SetItemPreview(update, fs::absolute("author/icon.png").c_str());
    ugc->SetItemVisibility(update, k_ERemoteStoragePublishedFileVisibilityPublic);
    EXPECT_FALSE(ugc->AddItemKeyValueTag(update, "bad key", "x"));
    ugc->AddItemKeyValueTag(update, "type", "Map");
    ugc->AddItemKeyValueTag(update, "status", "valid");
    Answer<SubmitItemUpdateResult_t> submitted;
    EXPECT_EQ(submitted.wait(ugc->SubmitItemUpdate(update, "initial upload")).m_eResult, k_EResultOK);
    plat::testing::store::publishItem("Other", {{"status", "valid"}, {"type", "Modification"}}, "");

    const UGCQueryHandle_t query = ugc->CreateQueryAllUGCRequest(k_EUGCQuery_RankedByPublicationDate,
                                                                 k_EUGCMatchingUGCType_All, app, app, 1);
    ugc->SetReturnKeyValueTags(query, true);
    ugc->AddRequiredKeyValueTag(query, "type", "Map");
    Answer<SteamUGCQueryCompleted_t> completed;
    completed.wait(ugc->SendQueryUGCRequest(query));
    ASSERT_EQ(completed.result.m_eResult, k_EResultOK);
    ASSERT_EQ(completed.result.m_unNumResultsReturned, 1u);
    SteamUGCDetails_t details;
    ASSERT_TRUE(ugc->GetQueryUGCResult(query, 0, &details));
    EXPECT_EQ(details.m_nPublishedFileId, id);
    EXPECT_STREQ(details.m_rgchTitle, "Dome");
    EXPECT_EQ(ugc->GetQueryUGCNumKeyValueTags(query, 0), 2u);
    char url[1000];
    ASSERT_TRUE(ugc->GetQueryUGCPreviewURL(query, 0, url, sizeof url));
    EXPECT_EQ(std::string(url).rfind("file://", 0), 0u);
    EXPECT_TRUE(fs::is_regular_file(std::string(url).substr(7)));
    ugc->ReleaseQueryUGCRequest(query);

    Answer<RemoteStorageSubscribePublishedFileResult_t> subscribed;
    EXPECT_EQ(subscribed.wait(ugc->SubscribeItem(id)).m_eResult, k_EResultOK);
    EXPECT_EQ(receiver.subscribed, std::vector<PublishedFileId_t>{id});
    EXPECT_EQ(ugc->GetItemState(id), k_EItemStateSubscribed | k_EItemStateDownloading | k_EItemStateNeedsUpdate);
    EXPECT_TRUE(receiver.installed.empty());
    pump(1);
    EXPECT_EQ(receiver.installed, std::vector<PublishedFileId_t>{id});
    EXPECT_EQ(ugc->GetItemState(id), k_EItemStateSubscribed | k_EItemStateInstalled);
    char folder[2000];
    uint64_t size = 0;
    uint32_t time = 0;
    ASSERT_TRUE(ugc->GetItemInstallInfo(id, &size, folder, sizeof folder, &time));
    EXPECT_EQ(fs::last_write_time(fs::path(folder) / "sub/version.txt"), stamp);
    EXPECT_EQ(size, 14u); // version.txt and icon.png

    Answer<RemoteStorageUnsubscribePublishedFileResult_t> unsubscribed;
    EXPECT_EQ(unsubscribed.wait(ugc->UnsubscribeItem(id)).m_eResult, k_EResultOK);
    EXPECT_EQ(ugc->GetItemState(id), k_EItemStateNone);
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(StoreTest, QueriesPageByFiftyAndFilterByOwner) {
    for (int i = 0; i < 60; ++i)
        plat::testing::store::publishItem("item " + std::to_string(i), {{"status", "valid"}}, "");
    ISteamUGC* ugc = SteamUGC();
    struct Case {
        bool own;
        uint32_t page;
        uint32_t returned;
        uint32_t total;
    };
    for (const Case& c : {Case{false, 1, 50, 60}, Case{false, 2, 10, 60}, Case{false, 3, 0, 60}, Case{true, 1, 0, 0}}) {
        const UGCQueryHandle_t query =
            c.own ? ugc->CreateQueryUserUGCRequest(SteamUser()->GetSteamID().GetAccountID(), k_EUserUGCList_Published,
                                                   k_EUGCMatchingUGCType_All, k_EUserUGCListSortOrder_CreationOrderDesc,
                                                   1, 1, c.page)
                  : ugc->CreateQueryAllUGCRequest(k_EUGCQuery_RankedByVote, k_EUGCMatchingUGCType_All, 1, 1, c.page);
        Answer<SteamUGCQueryCompleted_t> completed;
        completed.wait(ugc->SendQueryUGCRequest(query));
        EXPECT_EQ(completed.result.m_unNumResultsReturned, c.returned) << c.page;
        EXPECT_EQ(completed.result.m_unTotalMatchingResults, c.total) << c.page;
        ugc->ReleaseQueryUGCRequest(query);
    }
}

TEST_F(StoreTest, UnavailableModeAndLostAnswers) {
    plat::testing::failNext("ISteamUGC::CreateItem", 0);
    Answer<CreateItemResult_t> lost;
    lost.wait(SteamUGC()->CreateItem(1, k_EWorkshopFileTypeCommunity), 5);
    EXPECT_FALSE(lost.done);

    SteamAPI_Shutdown();
    plat::testing::setConfig("BRK_STORE", "unavailable");
    EXPECT_FALSE(SteamAPI_Init());
    EXPECT_EQ(SteamUserStats(), nullptr);
    EXPECT_EQ(SteamUGC(), nullptr);
    EXPECT_EQ(SteamUtils(), nullptr);
}

// An item's content holding links to a file and a folder outside it: the upload and the
// install copy only what is inside, and the link targets are neither read nor touched.
TEST_F(StoreTest, LinksInAnItemsContentAreNotFollowed) {
    ISteamUGC* ugc = SteamUGC();
    const AppId_t app = SteamUtils()->GetAppID();
    const PublishedFileId_t id = createItem();
    ASSERT_NE(id, 0u);

    fs::create_directories("outside/folder");
    std::ofstream("outside/secret.txt") << "not for the store";
    std::ofstream("outside/folder/deep.txt") << "nor this";
    fs::create_directories("linked/sub");
    std::ofstream("linked/sub/mine.txt") << "mine";
    fs::create_symlink(fs::absolute("outside/secret.txt"), "linked/secret.txt");
    fs::create_directory_symlink(fs::absolute("outside/folder"), "linked/sub/folder");

    const UGCUpdateHandle_t update = ugc->StartItemUpdate(app, id);
    ugc->SetItemTitle(update, "Linked");
    ugc->SetItemContent(update, fs::absolute("linked").c_str());
    Answer<SubmitItemUpdateResult_t> submitted;
    EXPECT_EQ(submitted.wait(ugc->SubmitItemUpdate(update, "with links")).m_eResult, k_EResultOK);
    Answer<RemoteStorageSubscribePublishedFileResult_t> subscribed;
    EXPECT_EQ(subscribed.wait(ugc->SubscribeItem(id)).m_eResult, k_EResultOK);
    pump(1);

    char folder[2000];
    uint64_t size = 0;
    uint32_t time = 0;
    ASSERT_TRUE(ugc->GetItemInstallInfo(id, &size, folder, sizeof folder, &time));
    EXPECT_EQ(size, 4u); // mine.txt alone
    EXPECT_TRUE(fs::is_regular_file(fs::path(folder) / "sub/mine.txt"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(fs::path(folder) / "secret.txt")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(fs::path(folder) / "sub/folder")));

    Answer<RemoteStorageUnsubscribePublishedFileResult_t> unsubscribed;
    EXPECT_EQ(unsubscribed.wait(ugc->UnsubscribeItem(id)).m_eResult, k_EResultOK);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::is_regular_file("outside/secret.txt"));
    EXPECT_TRUE(fs::is_regular_file("outside/folder/deep.txt"));
}

// An item record names its preview; only a file of the item's own folder becomes its picture.
TEST_F(StoreTest, APreviewOutsideItsItemsFolderIsNotHandedOn) {
    ISteamUGC* ugc = SteamUGC();
    const AppId_t app = SteamUtils()->GetAppID();
    const PublishedFileId_t id = createItem();
    ASSERT_NE(id, 0u);
    std::ofstream("icon.png") << "png";
    const UGCUpdateHandle_t update = ugc->StartItemUpdate(app, id);
    ugc->SetItemTitle(update, "Pictured");
    ugc->SetItemPreview(update, fs::absolute("icon.png").c_str());
    ugc->SetItemVisibility(update, k_ERemoteStoragePublishedFileVisibilityPublic);
    Answer<SubmitItemUpdateResult_t> submitted;
    ASSERT_EQ(submitted.wait(ugc->SubmitItemUpdate(update, "with a picture")).m_eResult, k_EResultOK);
    const fs::path record = dir / "workshop" / std::to_string(id) / "item.txt";
    std::string text;
    {
        std::ifstream in(record);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const size_t at = text.find("preview=");
    ASSERT_NE(at, std::string::npos);
    const struct {
        const char* preview;
        bool handedOn;
    } cases[] = {
        {"preview.png", true}, {"../../../schema.txt", false}, {"/etc/hostname", false},
        {"sub/preview.png", false}, {"..", false}, {"a\\\\b.png", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preview);
        std::ofstream(record, std::ios::trunc)
            << text.substr(0, at) << "preview=" << c.preview << text.substr(text.find('\n', at));
        SteamAPI_Shutdown();
        ASSERT_TRUE(SteamAPI_Init());
        ugc = SteamUGC();
        const UGCQueryHandle_t query = ugc->CreateQueryAllUGCRequest(k_EUGCQuery_RankedByPublicationDate,
                                                                     k_EUGCMatchingUGCType_All, app, app, 1);
        Answer<SteamUGCQueryCompleted_t> completed;
        completed.wait(ugc->SendQueryUGCRequest(query));
        ASSERT_EQ(completed.result.m_unNumResultsReturned, 1u);
        char url[1000];
        ASSERT_TRUE(ugc->GetQueryUGCPreviewURL(query, 0, url, sizeof url));
        const std::string expected =
            c.handedOn ? "file://" + fs::absolute(dir / "workshop" / std::to_string(id) / c.preview).string() : "";
        EXPECT_EQ(url, expected);
        ugc->ReleaseQueryUGCRequest(query);
    }
}

} // namespace offlinestore
