#include <plat/http.h>
#include <plat/testing/http.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using plat::net::HttpLimits;
using plat::net::HttpTransfer;
using plat::testing::HttpServer;

namespace httptest {

struct Fetched {
    bool started = false;
    bool succeeded = false;
    std::string body;
    std::string error;
    int passes = 0;
};

// Polls the transfer as a frame loop would, at most about 10 s.
Fetched fetch(HttpTransfer& transfer, const std::string& url, const HttpLimits& limits = {}) {
    httptest::Fetched outcome;
    outcome.started = transfer.start(
        url, [&](const char* data, size_t size) { return outcome.body.append(data, size), true; }, limits);
    while (outcome.started && transfer.advance() && outcome.passes < 10000) {
        ++outcome.passes;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    outcome.succeeded = transfer.succeeded();
    outcome.error = transfer.error();
    return outcome;
}

} // namespace httptest

TEST(HttpTransfer, AnswersOfTheServerEndAsTheyShould) {
    HttpServer server;
    server.route("/ok.png", {200, std::string(3000, 'p')});
    server.route("/stall", {200, "", HttpServer::Mode::Stall});
    server.route("/huge", {200, "", HttpServer::Mode::Endless});
    server.route("/error", {500, "oops"});
    HttpLimits quick;
    quick.stallTimeoutMs = 300;
    quick.maxBytes = 256 * 1024;

    struct Case {
        std::string path;
        bool succeeded;
        std::string error;
    };
    const Case cases[] = {
        {"/ok.png", true, ""},
        {"/missing", false, "HTTP status 404"},
        {"/error", false, "HTTP status 500"},
        {"/stall", false, "stalled"},
        {"/huge", false, "body larger than the limit"},
        // The stalled and the endless answers block nothing that follows.
        {"/ok.png", true, ""},
    };
    HttpTransfer transfer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const httptest::Fetched outcome = httptest::fetch(transfer, server.url(c.path), quick);
        ASSERT_TRUE(outcome.started);
        EXPECT_EQ(outcome.succeeded, c.succeeded);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_FALSE(transfer.running());
        if (c.succeeded)
            EXPECT_EQ(outcome.body, std::string(3000, 'p'));
        else
            EXPECT_LE(outcome.body.size(), quick.maxBytes);
    }
    EXPECT_EQ(server.requests().size(), std::size(cases));
}

TEST(HttpTransfer, TransferTimeOutEndsASlowAnswer) {
    HttpServer server;
    server.route("/stall", {200, "", HttpServer::Mode::Stall});
    HttpLimits limits;
    limits.transferTimeoutMs = 200;
    HttpTransfer transfer;
    const httptest::Fetched outcome = httptest::fetch(transfer, server.url("/stall"), limits);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_NE(outcome.error.find("imeout"), std::string::npos) << outcome.error;
}

TEST(HttpTransfer, FileUrlsAndRefusedStarts) {
    std::ofstream("preview.png", std::ios::binary) << "PNGDATA";
    const std::string file = "file://" + (std::filesystem::current_path() / "preview.png").string();
    HttpTransfer transfer;
    httptest::Fetched outcome = httptest::fetch(transfer, file);
    EXPECT_TRUE(outcome.succeeded);
    EXPECT_EQ(outcome.body, "PNGDATA");

    outcome = httptest::fetch(transfer, file + ".gone");
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_FALSE(outcome.error.empty());

    // Only http, https and file.
    outcome = httptest::fetch(transfer, "ftp://127.0.0.1/x");
    EXPECT_FALSE(outcome.succeeded);
    outcome = httptest::fetch(transfer, "dict://127.0.0.1/x");
    EXPECT_FALSE(outcome.succeeded);

    EXPECT_FALSE(transfer.start("", [](const char*, size_t) { return true; }));
    // One transfer at a time.
    HttpServer server;
    server.route("/stall", {200, "", HttpServer::Mode::Stall});
    ASSERT_TRUE(transfer.start(server.url("/stall"), [](const char*, size_t) { return true; }));
    EXPECT_FALSE(transfer.start(file, [](const char*, size_t) { return true; }));
    EXPECT_TRUE(transfer.running());
}

TEST(HttpTransfer, HttpsKeepsItsCertificateCheck) {
    // A TLS handshake with a plain HTTP server fails: the URL is not turned into http.
    HttpServer server;
    server.route("/ok.png", {200, "plain"});
    std::string url = server.url("/ok.png");
    url.replace(0, 4, "https");
    HttpLimits limits;
    limits.transferTimeoutMs = 1000;
    HttpTransfer transfer;
    const httptest::Fetched outcome = httptest::fetch(transfer, url, limits);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_TRUE(outcome.body.empty());
    for (const std::string& request : server.requests())
        EXPECT_NE(request.rfind("GET ", 0), 0u);
}
