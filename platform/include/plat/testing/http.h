// A loopback HTTP server for tests of uploads: it listens on 127.0.0.1 (a free port), takes
// a given number of requests, answers each with a fixed status and keeps them. Every wait
// is bounded, so a sender that never comes does not hang the test.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plat::testing {

// A listening socket on 127.0.0.1 at a free port; the port is written to `port`.
int listenOnLoopback(int& port);

class HttpSink {
public:
    HttpSink(int status, int requests = 1);
    ~HttpSink();
    HttpSink(const HttpSink&) = delete;
    HttpSink& operator=(const HttpSink&) = delete;

    // "http://127.0.0.1:<port>" + path.
    std::string url(const std::string& path = "/crash_report.php") const;
    // The requests as received, once all were served (or the waits ran out).
    std::vector<std::string> requests();

private:
    void serve();

    int status_;
    int requests_;
    int listener_ = -1;
    int port_ = 0;
    std::vector<std::string> received_;
    std::thread thread_;
};

// A loopback HTTP server for tests of downloads: it listens on 127.0.0.1 (a free port) on
// its own thread and answers GET requests one connection at a time from its routes until it
// is destroyed. A route serves a body with a status, stalls (sends the head and then nothing)
// or sends an endless body; an unknown path gets 404. Each answer closes its connection.
class HttpServer {
public:
    enum class Mode { Body, Stall, Endless };
    struct Route {
        int status = 200;
        std::string body;
        Mode mode = Mode::Body;
    };

    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    void route(const std::string& path, Route answer);
    // "http://127.0.0.1:<port>" + path.
    std::string url(const std::string& path) const;
    // Request lines received so far ("GET /x HTTP/1.1").
    std::vector<std::string> requests();

private:
    void serve();
    void answer(int client);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::map<std::string, Route> routes_;
    std::vector<std::string> received_;
    std::thread thread_;
};

} // namespace plat::testing
