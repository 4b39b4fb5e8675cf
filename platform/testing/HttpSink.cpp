#include "plat/testing/http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <regex>

namespace plat::testing {

int listenOnLoopback(int& port) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, 8);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return listener;
}

HttpSink::HttpSink(int status, int requests) : status_(status), requests_(requests) {
    listener_ = listenOnLoopback(port_);
    thread_ = std::thread([this] { serve(); });
}

HttpSink::~HttpSink() {
    if (thread_.joinable())
        thread_.join();
    close(listener_);
}

std::string HttpSink::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> HttpSink::requests() {
    if (thread_.joinable())
        thread_.join();
    return received_;
}

void HttpSink::serve() {
    for (int served = 0; served < requests_; ++served) {
        pollfd waiting{listener_, POLLIN, 0};
        if (poll(&waiting, 1, 20000) != 1)
            return;
        int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        std::string request;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        size_t wanted = std::string::npos;
        char buffer[4096];
        while (request.size() < wanted && std::chrono::steady_clock::now() < until) {
            pollfd readable{client, POLLIN, 0};
            if (poll(&readable, 1, 1000) != 1)
                continue;
            ssize_t n = read(client, buffer, sizeof buffer);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<size_t>(n));
            const size_t end = request.find("\r\n\r\n");
            if (wanted == std::string::npos && end != std::string::npos) {
                std::smatch match;
                std::string head = request.substr(0, end);
                wanted = end + 4;
                if (std::regex_search(head, match, std::regex("[Cc]ontent-[Ll]ength: *([0-9]+)")))
                    wanted += std::stoul(match[1]);
                if (head.find("Expect: 100-continue") != std::string::npos) {
                    const char* go = "HTTP/1.1 100 Continue\r\n\r\n";
                    (void)!write(client, go, std::strlen(go));
                }
            }
        }
        received_.push_back(request);
        const std::string answer =
            "HTTP/1.1 " + std::to_string(status_) + " X\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        (void)!write(client, answer.data(), answer.size());
        close(client);
    }
}

} // namespace plat::testing
