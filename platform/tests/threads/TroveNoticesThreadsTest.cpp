// Trove's change notices: files under the root that are closed after writing or moved in reach
// the listeners on the notifier's thread, once per burst of writes, until each unsubscribes. Runs under ThreadSanitizer
// with the other threaded tests.
#include <plat/testing/config.h>
#include <plat/trove.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

void writeFile(const std::string& path, const std::string& bytes) {
    if (fs::path(path).has_parent_path())
        fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Keeps every notice as "folder|name".
class Notices final : public TroveListener {
public:
    void onFileChanged(const std::wstring& directory, const std::wstring& fileName) override {
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back(directory + L"|" + fileName);
        arrived_.notify_all();
    }

    bool waitFor(const std::wstring& notice) {
        std::unique_lock<std::mutex> lock(mutex_);
        return arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return holds(notice); });
    }

    bool saw(const std::wstring& notice) {
        std::lock_guard<std::mutex> lock(mutex_);
        return holds(notice);
    }

    size_t count(const std::wstring& notice) {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<size_t>(std::count(seen_.begin(), seen_.end(), notice));
    }

private:
    bool holds(const std::wstring& notice) const {
        return std::find(seen_.begin(), seen_.end(), notice) != seen_.end();
    }

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::wstring> seen_;
};

} // namespace

TEST(TroveNotices, filesWrittenOrMovedInReachTheListenersUntilTheyUnsubscribe) {
    // The test processes run without notices unless they ask for them.
    plat::testing::setConfig("BRK_VFS_NOTICES", "on");
    fs::create_directories("notices/old");
    Notices first, second;
    Trove::get()->Subscribe(&first);
    Trove::get()->Subscribe(&second);

    // Folders made after the subscription are watched, their first file included.
    writeFile("notices/new/deep/made.txt", "x");
    EXPECT_TRUE(first.waitFor(L"notices/new/deep|made.txt"));

    // A file held open and written raises nothing until it is closed.
    {
        std::ofstream held("notices/old/log.txt", std::ios::binary);
        held << "line";
        held.flush();
        writeFile("notices/old/marker.txt", "m");
        EXPECT_TRUE(first.waitFor(L"notices/old|marker.txt"));
        EXPECT_FALSE(first.saw(L"notices/old|log.txt"));
    }
    EXPECT_TRUE(first.waitFor(L"notices/old|log.txt"));

    writeFile("outside.tmp", "moved");
    fs::rename("outside.tmp", "notices/old/moved.txt");
    EXPECT_TRUE(first.waitFor(L"notices/old|moved.txt"));
    EXPECT_TRUE(first.saw(L"|outside.tmp"));

    // Writes close together make one notice.
    writeFile("notices/old/twice.txt", "1");
    writeFile("notices/old/twice.txt", "2");
    EXPECT_TRUE(first.waitFor(L"notices/old|twice.txt"));
    EXPECT_EQ(first.count(L"notices/old|twice.txt"), 1u);

    Trove::get()->Unsubscribe(&first);
    writeFile("notices/old/after.txt", "late");
    EXPECT_TRUE(second.waitFor(L"notices/old|after.txt"));
    EXPECT_FALSE(first.saw(L"notices/old|after.txt"));
    Trove::get()->Unsubscribe(&second);
    plat::testing::resetConfig();
}
