#include "BrowseTestSupport.h"

#include <CEGUI/ImageManager.h>
#include <tests/support/LogMessages.h>

#include <cstdint>
#include <optional>
#include <string>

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

// A valid RGBA PNG of the size, all pixels clear, its rows in one stored deflate block.
std::string clearPng(uint32_t width, uint32_t height) {
    const auto crc = [](const std::string& bytes) {
        uint32_t c = 0xFFFFFFFFu;
        for (unsigned char b : bytes) {
            c ^= b;
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return ~c;
    };
    const auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    const auto chunk = [&](const std::string& type, const std::string& data) {
        return be32(static_cast<uint32_t>(data.size())) + type + data + be32(crc(type + data));
    };
    std::string rows;
    for (uint32_t r = 0; r < height; ++r)
        rows += std::string(1 + size_t(width) * 4, '\0');
    uint32_t a = 1, b = 0;
    for (unsigned char c : rows) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    const uint16_t n = static_cast<uint16_t>(rows.size());
    const std::string deflate = std::string("\x78\x01\x01", 3) + char(n & 0xFF) + char(n >> 8) +
                                char(~n & 0xFF) + char((~n >> 8) & 0xFF) + rows + be32((b << 16) | a);
    return std::string("\x89PNG\r\n\x1a\n", 8) +
           chunk("IHDR", be32(width) + be32(height) + std::string("\x08\x06\x00\x00\x00", 5)) +
           chunk("IDAT", deflate) + chunk("IEND", "");
}

TEST_F(PreviewCacheTest, ImagesOfMoreThan4096PixelsASideAreRefusedBeforeTheyAreDecoded) {
    const struct {
        const char* key;
        uint32_t width;
        uint32_t height;
        bool shown;
    } cases[] = {{"wide4096", 4096, 1, true},  {"wide4097", 4097, 1, false},     {"tall4096", 1, 4096, true},
                 {"tall4097", 1, 4097, false}, {"@mods/m/icon.png", 5000, 1, false}};
    for (const auto& c : cases) {
        const std::string file = UrlImageCache::cachePathOf(c.key);
        storetest::writeText(file, clearPng(c.width, c.height));
        EXPECT_EQ(UrlImageCache::getInstance()->addImage(c.key), c.shown) << c.key;
        EXPECT_EQ(registered(c.key), c.shown) << c.key;
        // A downloaded file that is refused goes; a local one stays.
        EXPECT_EQ(fs::exists(file), c.shown || c.key[0] == '@') << c.key;
    }
    EXPECT_TRUE(testsupport::logContains("Image [wide4097] refused: no PNG, JPEG or TGA image of at most 4096 x 4096"));
    EXPECT_TRUE(testsupport::logContains("Image [mods/m/icon.png] refused"));

    // An address is logged without its query.
    const std::string signedKey = "http://host/big.png?token=s3cr3t";
    storetest::writeText(UrlImageCache::cachePathOf(signedKey), clearPng(4097, 1));
    EXPECT_FALSE(UrlImageCache::getInstance()->addImage(signedKey));
    EXPECT_TRUE(testsupport::logContains("Image [http://host/big.png] refused"));
    EXPECT_FALSE(testsupport::logContains("s3cr3t"));
}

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
