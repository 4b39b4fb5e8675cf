#include "plat/crash.h"

#include "crash/CrashRecord.h"

#include "plat/text.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace plat::crash {

namespace {

constexpr long sendLimitMs = 30000;

// The parts of "http://host[:port]/path", pointing into the address text.
struct Target {
    const char* host = nullptr;
    size_t hostSize = 0;
    const char* authority = nullptr; // host[:port], for the Host header
    size_t authoritySize = 0;
    const char* path = "/";
    uint16_t port = 80;
};

bool parseTarget(const char* url, Target& target) {
    static const char scheme[] = "http://";
    if (std::strncmp(url, scheme, sizeof scheme - 1) != 0)
        return false;
    const char* at = url + sizeof scheme - 1;
    target.authority = at;
    if (*at == '[') {
        const char* close = std::strchr(at, ']');
        if (!close)
            return false;
        target.host = at + 1;
        target.hostSize = static_cast<size_t>(close - at - 1);
        at = close + 1;
    } else {
        target.host = at;
        while (*at && *at != ':' && *at != '/')
            ++at;
        target.hostSize = static_cast<size_t>(at - target.host);
    }
    if (*at == ':') {
        unsigned long port = 0;
        for (++at; *at >= '0' && *at <= '9'; ++at)
            port = port * 10 + static_cast<unsigned long>(*at - '0');
        if (port == 0 || port > 65535)
            return false;
        target.port = static_cast<uint16_t>(port);
    }
    if (*at && *at != '/')
        return false;
    target.authoritySize = static_cast<size_t>(at - target.authority);
    if (*at)
        target.path = at;
    return target.hostSize > 0 && target.hostSize < 256;
}

// The host's address as prepare() found it, published by ready.
struct PreparedHost {
    char name[256] = {};
    sockaddr_storage address{};
    socklen_t size = 0;
};
PreparedHost preparedHost;
std::atomic<bool> preparedHostReady{false};

// Looks the host up by name through the system's resolver (which allocates).
bool resolveByName(const char* host, uint16_t port, sockaddr_storage& address, socklen_t& size) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return false;
    std::memcpy(&address, found->ai_addr, found->ai_addrlen);
    size = found->ai_addrlen;
    freeaddrinfo(found);
    if (address.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in&>(address).sin_port = htons(port);
    else if (address.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6&>(address).sin6_port = htons(port);
    else
        return false;
    return true;
}

bool resolve(const Target& target, sockaddr_storage& address, socklen_t& size) {
    char host[256];
    std::memcpy(host, target.host, target.hostSize);
    host[target.hostSize] = '\0';
    address = sockaddr_storage{};
    auto& v4 = reinterpret_cast<sockaddr_in&>(address);
    auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
    if (inet_pton(AF_INET, host, &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(target.port);
        size = sizeof v4;
        return true;
    }
    if (inet_pton(AF_INET6, host, &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(target.port);
        size = sizeof v6;
        return true;
    }
    if (preparedHostReady.load(std::memory_order_acquire) && std::strcmp(preparedHost.name, host) == 0) {
        address = preparedHost.address;
        size = preparedHost.size;
        if (address.ss_family == AF_INET)
            v4.sin_port = htons(target.port);
        else
            v6.sin6_port = htons(target.port);
        return true;
    }
    return resolveByName(host, target.port, address, size);
}

// Waits until the socket is ready for the given events or the send's time is over.
bool awaitSocket(int fd, short events, const timespec& start) {
    for (;;) {
        const long left = sendLimitMs - millisecondsSince(start);
        if (left <= 0)
            return false;
        pollfd wait{fd, events, 0};
        const int ready = poll(&wait, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        return ready > 0;
    }
}

// An HTTP connection that sends through a fixed buffer.
class Connection {
public:
    Connection(int fd, const timespec& start) : fd_(fd), start_(start) {}

    // Once a send failed, the rest is dropped.
    Connection& put(const char* text, size_t size) {
        if (ok_)
            putBuffered(buffer_, sizeof buffer_, used_, text, size, [this] { flush(); });
        return *this;
    }
    Connection& operator<<(const char* text) { return put(text, std::strlen(text)); }
    Connection& operator<<(uint64_t value) {
        char storage[24];
        ReportText text(storage, sizeof storage);
        text << value;
        return put(text.c_str(), text.size());
    }

    bool flush() {
        for (size_t sent = 0; ok_ && sent < used_;) {
            const ssize_t n = ::send(fd_, buffer_ + sent, used_ - sent, MSG_NOSIGNAL);
            if (n > 0)
                sent += static_cast<size_t>(n);
            else if (n < 0 && errno == EINTR)
                continue;
            else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                ok_ = awaitSocket(fd_, POLLOUT, start_);
            else
                ok_ = false;
        }
        used_ = 0;
        return ok_;
    }

    // The status of the answer (a final one, after any interim 1xx), 0 when none came; the
    // body, as far as it fits, goes to answer.
    int readStatus(ReportText* answer) {
        char head[4096];
        size_t size = 0;
        for (;;) {
            if (size == sizeof head - 1 || !awaitSocket(fd_, POLLIN, start_))
                return 0;
            const ssize_t n = recv(fd_, head + size, sizeof head - 1 - size, 0);
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            if (n <= 0)
                return 0;
            size += static_cast<size_t>(n);
            head[size] = '\0';
            const char* end = std::strstr(head, "\r\n\r\n");
            if (!end)
                continue;
            int status = 0;
            if (std::strncmp(head, "HTTP/1.", 7) != 0 || std::strlen(head) < 12)
                return 0;
            for (int i = 9; i < 12 && head[i] >= '0' && head[i] <= '9'; ++i)
                status = status * 10 + (head[i] - '0');
            const size_t rest = size - static_cast<size_t>(end + 4 - head);
            if (status >= 100 && status < 200) {
                std::memmove(head, end + 4, rest);
                size = rest;
                head[size] = '\0';
                continue;
            }
            if (answer)
                answer->append(end + 4, rest);
            return status;
        }
    }

private:
    int fd_;
    const timespec& start_;
    char buffer_[16384];
    size_t used_ = 0;
    bool ok_ = true;
};

int connectTo(const sockaddr_storage& address, socklen_t size, const timespec& start) {
    const int fd = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0)
        return fd;
    int error = errno == EINPROGRESS ? 0 : errno;
    if (error == 0 && awaitSocket(fd, POLLOUT, start)) {
        socklen_t length = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            error = errno;
    } else if (error == 0) {
        error = ETIMEDOUT;
    }
    if (error == 0)
        return fd;
    close(fd);
    return -1;
}

const char* baseName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/')
            name = p + 1;
    return name;
}

ReportResult sendForm(const ReportField* fields, size_t fieldCount, const char* fileField, const char* filePath,
                      ReportText* answer) {
    const char* url = std::getenv("BRK_CRASH_URL");
    Target target;
    if (!url || !*url || !parseTarget(url, target))
        return RESULT_FAILED;
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    sockaddr_storage address{};
    socklen_t addressSize = 0;
    if (!resolve(target, address, addressSize))
        return RESULT_FAILED;
    int file = -1;
    struct stat facts{};
    if (fileField && ((file = open(filePath, O_RDONLY | O_CLOEXEC)) < 0 || fstat(file, &facts) != 0)) {
        if (file >= 0)
            close(file);
        return RESULT_FAILED;
    }

    const uint64_t fileSize = file >= 0 ? static_cast<uint64_t>(facts.st_size) : 0;
    char boundaryText[dumpIdSize + 8] = "brakpad-";
    char id[dumpIdSize];
    newDumpId(id);
    std::memcpy(boundaryText + 8, id, dumpIdSize);
    const char* boundary = boundaryText;
    const char* fileType = "\r\nContent-Type: application/octet-stream\r\n\r\n";

    // The body's length, counted from the same pieces that are sent.
    const uint64_t boundarySize = std::strlen(boundary);
    const uint64_t partHead = 2 + boundarySize + 2 + std::strlen("Content-Disposition: form-data; name=\"\"");
    uint64_t length = 0;
    for (size_t i = 0; i < fieldCount; ++i)
        length += partHead + std::strlen(fields[i].name) + 4 + std::strlen(fields[i].value) + 2;
    if (fileField)
        length += partHead + std::strlen(fileField) + std::strlen("; filename=\"\"") + std::strlen(baseName(filePath)) +
                  std::strlen(fileType) + fileSize + 2;
    length += 2 + boundarySize + 4;

    ReportResult result = RESULT_FAILED;
    const int fd = connectTo(address, addressSize, start);
    if (fd >= 0) {
        Connection out(fd, start);
        out << "POST " << target.path << " HTTP/1.1\r\nHost: ";
        out.put(target.authority, target.authoritySize);
        out << "\r\nAccept: */*\r\nConnection: close\r\nContent-Length: " << length
            << "\r\nContent-Type: multipart/form-data; boundary=" << boundary << "\r\n\r\n";
        for (size_t i = 0; i < fieldCount; ++i)
            out << "--" << boundary << "\r\nContent-Disposition: form-data; name=\"" << fields[i].name << "\"\r\n\r\n"
                << fields[i].value << "\r\n";
        bool whole = true;
        if (fileField) {
            out << "--" << boundary << "\r\nContent-Disposition: form-data; name=\"" << fileField << "\"; filename=\""
                << baseName(filePath) << "\"" << fileType;
            char chunk[16384];
            uint64_t sent = 0;
            long n = 0;
            while (sent < fileSize && (n = readSome(file, chunk, sizeof chunk)) > 0) {
                const uint64_t take = std::min<uint64_t>(static_cast<uint64_t>(n), fileSize - sent);
                out.put(chunk, static_cast<size_t>(take));
                sent += take;
            }
            // A file that shrank meanwhile would not match the length sent.
            whole = sent == fileSize;
            out << "\r\n";
        }
        out << "--" << boundary << "--\r\n";
        if (whole && out.flush()) {
            const int status = out.readStatus(answer);
            if (status >= 200 && status < 300)
                result = RESULT_SUCCEEDED;
            else if (status >= 400 && status < 500)
                result = RESULT_REJECTED;
        }
        close(fd);
    }
    if (file >= 0)
        close(file);
    return result;
}

} // namespace

ReportSender::ReportSender(const std::wstring&) {}

ReportResult ReportSender::send(const ReportField* fields, size_t fieldCount, const char* fileField,
                                const char* filePath) {
    return sendForm(fields, fieldCount, fileField, filePath, nullptr);
}

void ReportSender::prepare() {
    const char* url = std::getenv("BRK_CRASH_URL");
    Target target;
    if (!url || !parseTarget(url, target))
        return;
    // Once per process; a name server that does not answer must not hold up the start.
    static std::once_flag started;
    std::call_once(started, [&target] {
        std::memcpy(preparedHost.name, target.host, target.hostSize);
        preparedHost.name[target.hostSize] = '\0';
        in6_addr numeric;
        if (inet_pton(AF_INET, preparedHost.name, &numeric) == 1 ||
            inet_pton(AF_INET6, preparedHost.name, &numeric) == 1)
            return;
        std::thread([] {
            if (resolveByName(preparedHost.name, 80, preparedHost.address, preparedHost.size))
                preparedHostReady.store(true, std::memory_order_release);
        }).detach();
    });
}

ReportResult ReportSender::sendCrashReport(const std::wstring&, const std::map<std::wstring, std::wstring>& parameters,
                                           const std::map<std::wstring, std::wstring>& files,
                                           std::wstring* reportCode) {
    std::vector<std::string> texts;
    texts.reserve(2 * parameters.size() + 2);
    std::vector<ReportField> fields;
    for (const auto& [name, value] : parameters) {
        texts.push_back(base::wideToUtf8(name));
        texts.push_back(base::wideToUtf8(value));
        fields.push_back({texts[texts.size() - 2].c_str(), texts.back().c_str()});
    }
    // One file part, as the report sends.
    const char* fileField = nullptr;
    const char* filePath = nullptr;
    if (!files.empty()) {
        texts.push_back(base::wideToUtf8(files.begin()->first));
        texts.push_back(base::wideToUtf8(files.begin()->second));
        fileField = texts[texts.size() - 2].c_str();
        filePath = texts.back().c_str();
    }
    std::vector<char> storage(4096);
    ReportText answer(storage.data(), storage.size());
    const ReportResult result = sendForm(fields.data(), fields.size(), fileField, filePath, &answer);
    if (reportCode)
        *reportCode = base::utf8ToWide(answer.c_str());
    return result;
}

} // namespace plat::crash
