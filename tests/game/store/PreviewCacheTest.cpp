#include "BrowseTestSupport.h"

#include <CEGUI/ImageManager.h>

#include <optional>

using namespace QNL;
using namespace browsetest;

namespace previewcachetest_cases {

class PreviewCacheTest : public BrowseFixture {
protected:
    // Loads the key and pumps until the answer came; nullopt when none came.
    std::optional<bool> loadNow(const std::string& key) {
        std::optional<bool> answer;
        UrlImageCache::getInstance()->load(key, [&](bool loaded) { answer = loaded; });
        frameUntil([&] { return answer.has_value(); });
        return answer;
    }
    static bool registered(const std::string& key) {
        return CEGUI::ImageManager::getSingleton().isDefined(key);
    }
};

TEST_F(PreviewCacheTest, DownloadsLandInPreviewsAndShowUntilFreed) {
    server.route("/img/a", {200, pngBytes()});
    const std::string key = server.url("/img/a?size=2");
    server.route("/img/a?size=2", {200, pngBytes()});
    const std::string file =
        "previews/" + ("http127.0.0.1" + key.substr(17, key.find('/', 17) - 17)) + "imgasize=2";
    EXPECT_EQ(UrlImageCache::cachePathOf(key), file);
    EXPECT_EQ(UrlImageCache::cachePathOf("a:b/c?d\\e"), "previews/abcde");
    EXPECT_EQ(UrlImageCache::cachePathOf("@mods/123/icon.png"), "mods/123/icon.png");

    EXPECT_EQ(loadNow(key), std::optional<bool>(true));
    EXPECT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(storetest::readText(file), pngBytes());
    EXPECT_TRUE(registered(key));
    EXPECT_FALSE(UrlImageCache::getInstance()->routineRunning);

    // Registered: answers at once, even without its file.
    fs::rename(file, file + ".kept");
    bool atOnce = false;
    UrlImageCache::getInstance()->load(key, [&](bool loaded) { atOnce = loaded; });
    EXPECT_TRUE(atOnce);
    fs::rename(file + ".kept", file);

    // Freed, then registered again from the file without a download.
    UrlImageCache::getInstance()->clearMemory();
    EXPECT_FALSE(registered(key));
    atOnce = false;
    UrlImageCache::getInstance()->load(key, [&](bool loaded) { atOnce = loaded; });
    EXPECT_TRUE(atOnce);
    EXPECT_TRUE(registered(key));
    EXPECT_EQ(server.requests().size(), 1u);

    // A file URL of the offline store.
    std::ofstream("icon.png", std::ios::binary) << pngBytes();
    EXPECT_EQ(loadNow("file://" + (fs::current_path() / "icon.png").string()), std::optional<bool>(true));
}

TEST_F(PreviewCacheTest, FailedDownloadsLeaveNoFileAndHoldUpNothing) {
    server.route("/stall", {200, "", plat::testing::HttpServer::Mode::Stall});
    server.route("/huge", {200, "", plat::testing::HttpServer::Mode::Endless});
    server.route("/text", {200, "not an image"});
    server.route("/good", {200, pngBytes()});
    for (const char* path : {"/missing", "/stall", "/huge", "/text", "/good"}) {
        SCOPED_TRACE(path);
        const std::string key = server.url(path);
        const bool good = std::string(path) == "/good";
        EXPECT_EQ(loadNow(key), std::optional<bool>(good));
        EXPECT_EQ(fs::exists(UrlImageCache::cachePathOf(key)), good);
        EXPECT_EQ(registered(key), good);
    }
    // A local file that is missing is not fetched; a local file that is no image stays.
    EXPECT_EQ(loadNow("@mods/5/icon.png"), std::optional<bool>(false));
    storetest::writeText("mods/6/icon.png", "not an image");
    EXPECT_EQ(loadNow("@mods/6/icon.png"), std::optional<bool>(false));
    EXPECT_TRUE(fs::exists("mods/6/icon.png"));
}

TEST_F(PreviewCacheTest, CancelledRequestsGetNoAnswerAndTheirDownloadIsDrained) {
    server.route("/stall", {200, "", plat::testing::HttpServer::Mode::Stall});
    server.route("/good", {200, pngBytes()});
    UrlImageCache* cache = UrlImageCache::getInstance();
    int stalledAnswers = 0;
    int queuedAnswers = 0;
    cache->load(server.url("/stall"), [&](bool) { ++stalledAnswers; });
    cache->load(server.url("/good"), [&](bool) { ++queuedAnswers; });
    frame();
    ASSERT_TRUE(cache->currentRequest);
    cache->cancelAll();
    EXPECT_TRUE(cache->requests.empty());

    // The next request waits for the cancelled download to end, then is served.
    std::optional<bool> answer;
    cache->load(server.url("/good"), [&](bool loaded) { answer = loaded; });
    EXPECT_TRUE(frameUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer, std::optional<bool>(true));
    EXPECT_EQ(stalledAnswers, 0);
    EXPECT_EQ(queuedAnswers, 0);
    EXPECT_FALSE(fs::exists(UrlImageCache::cachePathOf(server.url("/stall"))));
}

} // namespace previewcachetest_cases
