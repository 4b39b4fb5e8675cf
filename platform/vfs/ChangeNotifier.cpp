#include "vfs/ChangeNotifier.h"

#include "plat/text.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>

namespace plat::vfs {

namespace {

constexpr uint32_t folderEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE_SELF | IN_ONLYDIR;

std::string joined(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

} // namespace

ChangeNotifier::ChangeNotifier(std::string root, Handler handler)
    : root_(std::move(root)), handler_(std::move(handler)) {
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (inotify_ < 0 || wake_ < 0) {
        if (inotify_ >= 0)
            close(inotify_);
        if (wake_ >= 0)
            close(wake_);
        inotify_ = wake_ = -1;
        return;
    }
    watchTree("", false);
    thread_ = std::thread([this] { run(); });
}

ChangeNotifier::~ChangeNotifier() {
    if (!thread_.joinable())
        return;
    const uint64_t one = 1;
    while (write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    thread_.join();
    close(inotify_);
    close(wake_);
}

// Breadth first, so a limit that cuts the tree keeps the folders nearest the root. A folder
// that appears while watching may already hold files written before its watch: those are
// reported as they are found.
void ChangeNotifier::watchTree(const std::string& relative, bool reportFiles) {
    std::deque<std::string> pending{relative};
    while (!pending.empty() && folders_.size() < folderLimit) {
        const std::string folder = pending.front();
        pending.pop_front();
        const std::string native = joined(root_, folder);
        const int wd = inotify_add_watch(inotify_, native.c_str(), folderEvents);
        if (wd < 0)
            continue;
        folders_[wd] = folder;
        std::error_code error;
        for (std::filesystem::directory_iterator it(native, error), end; !error && it != end; it.increment(error))
            if (it->is_directory(error) && !it->is_symlink(error))
                pending.push_back(joined(folder, it->path().filename().string()));
            else if (reportFiles && it->is_regular_file(error))
                addPending(folder, it->path().filename().string());
    }
}

void ChangeNotifier::run() {
    alignas(inotify_event) char buffer[16384];
    pollfd waits[2] = {{inotify_, POLLIN, 0}, {wake_, POLLIN, 0}};
    for (;;) {
        // Notices gather for the coalescing time after the first of them, then go out once each.
        int timeoutMs = -1;
        if (!pending_.empty()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deliverAt_ - std::chrono::steady_clock::now());
            timeoutMs = static_cast<int>(std::max<int64_t>(0, left.count() + 1));
        }
        const int ready = poll(waits, 2, timeoutMs);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (waits[1].revents)
            return;
        if (!pending_.empty() && std::chrono::steady_clock::now() >= deliverAt_) {
            deliverPending();
            continue;
        }
        if (ready == 0)
            continue;
        for (;;) {
            const ssize_t size = read(inotify_, buffer, sizeof buffer);
            if (size <= 0)
                break;
            for (ssize_t at = 0; at < size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                const auto folder = folders_.find(event->wd);
                if (folder == folders_.end())
                    continue;
                if (event->mask & (IN_DELETE_SELF | IN_IGNORED)) {
                    folders_.erase(folder);
                    continue;
                }
                if (event->len == 0)
                    continue;
                const std::string name(event->name);
                if (event->mask & IN_ISDIR) {
                    if (event->mask & (IN_CREATE | IN_MOVED_TO))
                        watchTree(joined(folder->second, name), true);
                    continue;
                }
                if (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO))
                    addPending(folder->second, name);
            }
        }
    }
}

void ChangeNotifier::addPending(const std::string& folder, const std::string& name) {
    const std::pair<std::string, std::string> notice{folder, name};
    if (pending_.empty())
        deliverAt_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(coalesceMs);
    if (std::find(pending_.begin(), pending_.end(), notice) == pending_.end())
        pending_.push_back(notice);
}

void ChangeNotifier::deliverPending() {
    std::vector<std::pair<std::string, std::string>> notices;
    notices.swap(pending_);
    for (const auto& notice : notices)
        handler_(base::utf8ToWide(notice.first), base::utf8ToWide(notice.second));
}

} // namespace plat::vfs
