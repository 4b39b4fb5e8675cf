#include "plat/crash.h"

#include "crash/CrashRecord.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace plat::crash {

bool writeAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

long readSome(int fd, void* data, size_t size) {
    ssize_t n;
    do
        n = read(fd, data, size);
    while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

ReportFile::ReportFile(const char* path, Mode mode)
    : fd_(open(path, O_WRONLY | O_CREAT | O_CLOEXEC | (mode == APPEND ? O_APPEND : O_TRUNC), 0644)) {}

ReportFile::~ReportFile() { close(); }

bool ReportFile::write(const void* data, size_t size) {
    ok_ = fd_ >= 0 && writeAll(fd_, data, size) && ok_;
    return ok_;
}

bool ReportFile::close() {
    if (fd_ < 0)
        return false;
    ok_ = ::close(fd_) == 0 && ok_;
    fd_ = -1;
    return ok_;
}

bool ReportFile::copy(const char* from, const char* to) {
    const int in = open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    ReportFile out(to);
    bool ok = out.isOpen();
    char buffer[16384];
    long n = 0;
    while (ok && (n = readSome(in, buffer, sizeof buffer)) > 0)
        ok = out.write(buffer, static_cast<size_t>(n));
    ok = ok && n == 0;
    ::close(in);
    return out.close() && ok;
}

size_t ReportFile::read(const char* path, char* out, size_t size) {
    if (size == 0)
        return 0;
    size_t length = 0;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        long n;
        while (length < size - 1 && (n = readSome(fd, out + length, size - 1 - length)) > 0)
            length += static_cast<size_t>(n);
        ::close(fd);
    }
    out[length] = '\0';
    return length;
}

} // namespace plat::crash
