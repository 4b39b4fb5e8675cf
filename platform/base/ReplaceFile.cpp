#include "base/ReplaceFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <thread>

namespace plat::base {

int replaceFile(const std::string& file, const std::string& text) {
    // Unique per process and thread: two writers of one file never share the file beside it.
    const std::string temporary = file + ".tmp." + std::to_string(getpid()) + "." +
                                  std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id()) % 1000000);
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    size_t done = 0;
    int failed = 0;
    while (done < text.size() && failed == 0) {
        const ssize_t put = write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno != EINTR)
            failed = errno;
        else if (put > 0)
            done += static_cast<size_t>(put);
    }
    if (close(fd) != 0 && failed == 0)
        failed = errno;
    if (failed == 0 && std::rename(temporary.c_str(), file.c_str()) != 0)
        failed = errno;
    if (failed != 0)
        unlink(temporary.c_str());
    return failed;
}

} // namespace plat::base
