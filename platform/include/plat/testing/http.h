// A loopback HTTP server for tests of uploads: it listens on 127.0.0.1 (a free port), takes
// a given number of requests, answers each with a fixed status and keeps them. Every wait
// is bounded, so a sender that never comes does not hang the test.
#pragma once

#include <string>
#include <thread>
#include <vector>

namespace plat::testing {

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

} // namespace plat::testing
