#include "plat/testing/http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace plat::testing {

namespace {

bool sendAll(int socket, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t n = send(socket, data, length, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// True when the peer has closed its end (or the socket failed).
bool peerClosed(int socket, int waitMs) {
    pollfd readable{socket, POLLIN, 0};
    if (poll(&readable, 1, waitMs) != 1)
        return false;
    char byte;
    return recv(socket, &byte, 1, MSG_DONTWAIT) <= 0;
}

} // namespace

HttpServer::HttpServer() {
    listener_ = listenOnLoopback(port_);
    thread_ = std::thread([this] { serve(); });
}

HttpServer::~HttpServer() {
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    close(listener_);
}

void HttpServer::route(const std::string& path, Route answer) {
    std::lock_guard<std::mutex> hold(lock_);
    routes_[path] = std::move(answer);
}

std::string HttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> HttpServer::requests() {
    std::lock_guard<std::mutex> hold(lock_);
    return received_;
}

void HttpServer::serve() {
    while (!stop_) {
        pollfd waiting{listener_, POLLIN, 0};
        if (poll(&waiting, 1, 50) != 1)
            continue;
        const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // Sends wait at most this long, so a peer that stops reading cannot hold the server.
        timeval limit{0, 200000};
        setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        answer(client);
        close(client);
    }
}

void HttpServer::answer(int client) {
    std::string request;
    char buffer[4096];
    for (int waits = 0; request.find("\r\n\r\n") == std::string::npos && waits < 100 && !stop_; ++waits) {
        pollfd readable{client, POLLIN, 0};
        if (poll(&readable, 1, 50) != 1)
            continue;
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        request.append(buffer, static_cast<size_t>(n));
    }
    const std::string line = request.substr(0, request.find("\r\n"));
    const size_t from = line.find(' ') + 1;
    const std::string path = line.substr(from, line.find(' ', from) - from);
    Route route{404, "missing", Mode::Body};
    {
        std::lock_guard<std::mutex> hold(lock_);
        received_.push_back(line);
        if (auto found = routes_.find(path); found != routes_.end())
            route = found->second;
    }
    const std::string status = "HTTP/1.1 " + std::to_string(route.status) + " X\r\n";
    switch (route.mode) {
    case Mode::Body: {
        const std::string head =
            status + "Content-Length: " + std::to_string(route.body.size()) + "\r\nConnection: close\r\n\r\n";
        if (sendAll(client, head.data(), head.size()))
            sendAll(client, route.body.data(), route.body.size());
        break;
    }
    case Mode::Stall: {
        const std::string head = status + "Content-Length: 1000\r\nConnection: close\r\n\r\n";
        sendAll(client, head.data(), head.size());
        while (!stop_ && !peerClosed(client, 50)) {
        }
        break;
    }
    case Mode::Endless: {
        // No length: the body runs until the peer hangs up.
        const std::string head = status + "Connection: close\r\n\r\n";
        const std::string block(64 * 1024, 'x');
        if (sendAll(client, head.data(), head.size()))
            while (!stop_ && sendAll(client, block.data(), block.size())) {
            }
        break;
    }
    }
}

} // namespace plat::testing
