#include "store/Store.h"

#include "base/Config.h"
#include "base/Faults.h"
#include "base/ReplaceFile.h"
#include "plat/testing/store.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace plat::store {

namespace {

std::unique_ptr<Session> current;

std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::string unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

uint32_t toNumber(const std::string& text) { return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10)); }

fs::path storeFolder() {
    const std::string configured = plat::base::config::get("BRK_STORE_DIR");
    if (!configured.empty())
        return configured;
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    const fs::path base = data && *data ? fs::path(data) : fs::path(home && *home ? home : ".") / ".local/share";
    return base / "brackenmoor" / "store";
}

// The preview names a file inside the item's own folder: no folder part, no "." or "..".
bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

void loadItem(Session& s, const fs::path& file, PublishedFileId_t id) {
    std::ifstream in(file);
    if (!in)
        return;
    Item item;
    item.id = id;
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const std::string value = unescape(line.substr(eq + 1));
        if (key == "title")
            item.title = value;
        else if (key == "description")
            item.description = value;
        else if (key == "owner")
            item.owner = toNumber(value);
        else if (key == "visibility")
            item.visibility = static_cast<int32_t>(toNumber(value));
        else if (key == "created")
            item.created = toNumber(value);
        else if (key == "updated")
            item.updated = toNumber(value);
        else if (key == "votes")
            item.votes = toNumber(value);
        else if (key == "preview")
            item.preview = isPlainFileName(value) ? value : std::string();
        else if (key.rfind("title.", 0) == 0)
            item.titles[key.substr(6)] = value;
        else if (key.rfind("description.", 0) == 0)
            item.descriptions[key.substr(12)] = value;
        else if (key.rfind("tag.", 0) == 0)
            item.tags.emplace(key.substr(4), value);
    }
    s.items[id] = item;
    s.nextId = std::max(s.nextId, id + 1);
}

void loadSession(Session& s) {
    std::error_code ec;
    fs::create_directories(s.dir, ec);
    {
        std::ifstream in(s.dir / "app.txt");
        AppId_t app = 0;
        if (in >> app && app != 0)
            s.app = app;
    }
    if (!fs::is_regular_file(s.dir / "schema.txt")) {
        std::error_code ignored;
        const fs::path beside = fs::canonical("/proc/self/exe", ignored).parent_path() / "store_schema.txt";
        if (fs::is_regular_file(beside, ignored))
            fs::copy_file(beside, s.dir / "schema.txt", ignored);
    }
    {
        std::ifstream in(s.dir / "schema.txt");
        std::string kind;
        std::string name;
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            if (!(words >> kind >> name) || kind[0] == '#')
                continue;
            if (kind == "stat")
                s.statNames.insert(name);
            else if (kind == "achievement")
                s.achievementNames.insert(name);
        }
    }
    for (const std::string& name : s.statNames)
        s.stats[name] = 0;
    {
        std::ifstream in(s.dir / "stats.txt");
        std::string kind;
        std::string name;
        long long value = 0;
        while (in >> kind >> name >> value) {
            if (kind == "stat" && s.statNames.count(name))
                s.stats[name] = static_cast<int32_t>(value);
            else if (kind == "achievement" && s.achievementNames.count(name) && value)
                s.achieved.insert(name);
        }
        s.storedAchieved = s.achieved;
    }
    {
        std::ifstream in(s.dir / "subscriptions.txt");
        PublishedFileId_t id = 0;
        while (in >> id)
            s.subscriptions.insert(id);
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(s.dir / "workshop", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") == std::string::npos && !name.empty())
            loadItem(s, entry.path() / "item.txt", std::strtoull(name.c_str(), nullptr, 10));
    }
    for (PublishedFileId_t id : s.subscriptions)
        if (fs::is_directory(installFolder(s, id), ec))
            s.installed.insert(id);
}

} // namespace

std::mutex& sessionLock() {
    static std::mutex lock;
    return lock;
}

Session* session() { return current.get(); }

// False when the file keeps its old text (a full disk).
bool replaceFile(const fs::path& file, const std::string& text) {
    return plat::base::replaceFile(file.string(), text) == 0;
}

fs::path itemFolder(const Session& s, PublishedFileId_t id) { return s.dir / "workshop" / std::to_string(id); }

fs::path installFolder(const Session& s, PublishedFileId_t id) { return s.dir / "installed" / std::to_string(id); }

void saveItem(const Session& s, const Item& item) {
    const fs::path folder = itemFolder(s, item.id);
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::ostringstream out;
    out << "title=" << escape(item.title) << "\n"
        << "description=" << escape(item.description) << "\n"
        << "owner=" << item.owner << "\n"
        << "visibility=" << item.visibility << "\n"
        << "created=" << item.created << "\n"
        << "updated=" << item.updated << "\n"
        << "votes=" << item.votes << "\n"
        << "preview=" << escape(item.preview) << "\n";
    for (const auto& [language, text] : item.titles)
        out << "title." << language << "=" << escape(text) << "\n";
    for (const auto& [language, text] : item.descriptions)
        out << "description." << language << "=" << escape(text) << "\n";
    for (const auto& [key, value] : item.tags)
        out << "tag." << key << "=" << escape(value) << "\n";
    replaceFile(folder / "item.txt", out.str());
}

void saveSubscriptions(const Session& s) {
    std::ostringstream out;
    for (PublishedFileId_t id : s.subscriptions)
        out << id << "\n";
    replaceFile(s.dir / "subscriptions.txt", out.str());
}

int64_t copyTree(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    // Neither end may be a link, and links inside are left out: the copy never reads or
    // writes anything outside the two folders.
    if (fs::is_symlink(fs::symlink_status(from, ec)) || fs::is_symlink(fs::symlink_status(to, ec)))
        return -1;
    fs::remove_all(to, ec);
    if (!fs::is_directory(fs::symlink_status(from, ec)))
        return -1;
    int64_t bytes = 0;
    bool ok = static_cast<bool>(fs::create_directories(to, ec)) && !ec;
    for (fs::recursive_directory_iterator it(from, ec), end; ok && !ec && it != end; it.increment(ec)) {
        const fs::path target = to / fs::relative(it->path(), from, ec);
        const fs::file_status own = it->symlink_status(ec);
        if (ec)
            break;
        if (fs::is_directory(own)) {
            fs::create_directories(target, ec);
        } else if (fs::is_regular_file(own)) {
            ok = fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, ec) && !ec;
            if (ok) {
                fs::last_write_time(target, fs::last_write_time(it->path(), ec), ec);
                bytes += static_cast<int64_t>(fs::file_size(target, ec));
            }
        }
    }
    if (!ok || ec) {
        fs::remove_all(to, ec);
        return -1;
    }
    return bytes;
}

uint32_t nowSeconds() { return static_cast<uint32_t>(std::time(nullptr)); }

void copyText(char* out, size_t size, const std::string& text) {
    if (size == 0)
        return;
    const size_t n = std::min(size - 1, text.size());
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

namespace {

class UserStats final : public ISteamUserStats {
public:
    bool RequestCurrentStats() override {
        std::lock_guard<std::mutex> lock(sessionLock());
        Session* s = session();
        if (!s)
            return false;
        UserStatsReceived_t record{CGameID(s->app).ToUint64(), k_EResultOK, CSteamID(s->account)};
        postCallback(record, latency());
        return true;
    }

    bool SetStat(const char* name, int32_t value) override {
        std::lock_guard<std::mutex> lock(sessionLock());
        Session* s = session();
        if (!s || !name || !s->statNames.count(name))
            return false;
        s->stats[name] = value;
        return true;
    }

    bool GetStat(const char* name, int32_t* value) override {
        std::lock_guard<std::mutex> lock(sessionLock());
        Session* s = session();
        if (!s || !name || !value || !s->statNames.count(name))
            return false;
        *value = s->stats[name];
        return true;
    }

    bool SetAchievement(const char* name) override {
        std::lock_guard<std::mutex> lock(sessionLock());
        Session* s = session();
        if (!s || !name || !s->achievementNames.count(name))
            return false;
        s->achieved.insert(name);
        return true;
    }

    bool GetAchievement(const char* name, bool* achieved) override {
        std::lock_guard<std::mutex> lock(sessionLock());
        Session* s = session();
        if (!s || !name || !achieved || !s->achievementNames.count(name))
            return false;
        *achieved = s->achieved.count(name) != 0;
        return true;
    }

    bool ResetAllStats(bool achievementsToo) override {
        std::lock_guard<std::mutex> lock(sessionLock());
        Session* s = session();
        if (!s)
            return false;
        for (auto& [name, value] : s->stats)
            value = 0;
        if (achievementsToo) {
            s->achieved.clear();
            s->storedAchieved.clear();
        }
        return true;
    }

    bool StoreStats() override {
        std::lock_guard<std::mutex> lock(sessionLock());
        Session* s = session();
        if (!s)
            return false;
        const uint64_t game = CGameID(s->app).ToUint64();
        int64_t code = 0;
        if (plat::base::takeFault("ISteamUserStats::StoreStats", code)) {
            if (code != 0)
                postCallback(UserStatsStored_t{game, static_cast<EResult>(code)}, latency());
            return true;
        }
        std::ostringstream out;
        for (const auto& [name, value] : s->stats)
            out << "stat " << name << " " << value << "\n";
        for (const std::string& name : s->achieved)
            out << "achievement " << name << " 1\n";
        // Values that did not reach the disk are not stored: the caller hears of it.
        if (!replaceFile(s->dir / "stats.txt", out.str())) {
            postCallback(UserStatsStored_t{game, k_EResultFail}, latency());
            return true;
        }
        postCallback(UserStatsStored_t{game, k_EResultOK}, latency());
        for (const std::string& name : s->achieved) {
            if (s->storedAchieved.count(name))
                continue;
            UserAchievementStored_t record{};
            record.m_nGameID = game;
            copyText(record.m_rgchAchievementName, sizeof record.m_rgchAchievementName, name);
            postCallback(record, latency());
        }
        s->storedAchieved = s->achieved;
        return true;
    }
};

class Utils final : public ISteamUtils {
public:
    AppId_t GetAppID() override {
        std::lock_guard<std::mutex> lock(sessionLock());
        return session() ? session()->app : 0;
    }
};

class User final : public ISteamUser {
public:
    CSteamID GetSteamID() override {
        std::lock_guard<std::mutex> lock(sessionLock());
        return CSteamID(session() ? session()->account : 0);
    }
};

UserStats userStats;
Utils utils;
User user;

} // namespace

ISteamUGC* ugcInterface();

} // namespace plat::store

using namespace plat::store;

bool SteamAPI_Init() {
    int64_t code = 0;
    if (plat::base::takeFault("SteamAPI_Init", code))
        return false;
    if (plat::base::config::get("BRK_STORE") == "unavailable")
        return false;
    std::lock_guard<std::mutex> lock(sessionLock());
    if (current)
        return true;
    auto s = std::make_unique<Session>();
    s->dir = storeFolder();
    s->account = 1000u + static_cast<AccountID_t>(getuid());
    loadSession(*s);
    current = std::move(s);
    return true;
}

void SteamAPI_Shutdown() {
    {
        std::lock_guard<std::mutex> lock(sessionLock());
        current.reset();
    }
    dropPending();
}

ISteamUserStats* SteamUserStats() {
    std::lock_guard<std::mutex> lock(sessionLock());
    return current ? &userStats : nullptr;
}

ISteamUtils* SteamUtils() {
    std::lock_guard<std::mutex> lock(sessionLock());
    return current ? &utils : nullptr;
}

ISteamUser* SteamUser() {
    std::lock_guard<std::mutex> lock(sessionLock());
    return current ? &user : nullptr;
}

ISteamUGC* SteamUGC() {
    std::lock_guard<std::mutex> lock(sessionLock());
    return current ? ugcInterface() : nullptr;
}

namespace plat::testing::store {

PublishedFileId_t publishItem(const std::string& title, const std::multimap<std::string, std::string>& tags,
                              const std::string& contentFolder, AccountID_t owner, const std::string& previewFile) {
    std::lock_guard<std::mutex> lock(sessionLock());
    Session* s = session();
    if (!s)
        return 0;
    Item item;
    item.id = s->nextId++;
    item.owner = owner;
    item.title = title;
    item.visibility = k_ERemoteStoragePublishedFileVisibilityPublic;
    item.created = item.updated = nowSeconds();
    item.tags = tags;
    if (!contentFolder.empty())
        copyTree(contentFolder, itemFolder(*s, item.id) / "content");
    if (!previewFile.empty()) {
        item.preview = "preview" + fs::path(previewFile).extension().string();
        std::error_code ec;
        fs::create_directories(itemFolder(*s, item.id), ec);
        fs::copy_file(previewFile, itemFolder(*s, item.id) / item.preview, fs::copy_options::overwrite_existing, ec);
    }
    s->items[item.id] = item;
    saveItem(*s, item);
    return item.id;
}

} // namespace plat::testing::store
