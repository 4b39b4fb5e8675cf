// Watches the loose folders under a root for files written or moved in and reports each one,
// on a thread of its own, as (folder relative to the root with "/", bare name). A file counts
// once it is closed after writing, so a log held open and appended to raises nothing. Notices
// gather for 100 ms after the first of them and then go out once each, in the order first seen.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace plat::vfs {

class ChangeNotifier {
public:
    using Handler = std::function<void(const std::wstring& folder, const std::wstring& name)>;

    // At most this many folders are watched, the shallowest first.
    static constexpr size_t folderLimit = 512;
    static constexpr int coalesceMs = 100;

    ChangeNotifier(std::string root, Handler handler);
    ~ChangeNotifier();
    ChangeNotifier(const ChangeNotifier&) = delete;
    ChangeNotifier& operator=(const ChangeNotifier&) = delete;

    // Whether the folders are watched (the system may refuse a watch).
    bool watching() const { return inotify_ >= 0; }

private:
    void watchTree(const std::string& relative, bool reportFiles);
    void run();
    void addPending(const std::string& folder, const std::string& name);
    void deliverPending();

    std::string root_;
    Handler handler_;
    int inotify_ = -1;
    int wake_ = -1;
    // Watch descriptor to its folder relative to the root ("" for the root). The thread's own.
    std::unordered_map<int, std::string> folders_;
    // Notices waiting for the coalescing time. The thread's own.
    std::vector<std::pair<std::string, std::string>> pending_;
    std::chrono::steady_clock::time_point deliverAt_;
    std::thread thread_;
};

} // namespace plat::vfs
