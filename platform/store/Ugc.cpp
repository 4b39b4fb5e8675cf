#include "store/Store.h"

#include "base/Faults.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace fs = std::filesystem;

namespace plat::store {

namespace {

struct Update {
    PublishedFileId_t id = 0;
    std::string language;
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::optional<std::string> content;
    std::optional<std::string> preview;
    std::optional<int32_t> visibility;
    std::vector<std::string> removedTags;
    std::vector<std::pair<std::string, std::string>> addedTags;
};

struct Query {
    bool user = false;
    int32_t list = 0;
    int32_t order = 0;
    AccountID_t account = 0;
    uint32_t page = 1;
    std::string language;
    bool returnTags = false;
    std::vector<std::pair<std::string, std::string>> required;
    std::string search;
    std::vector<Item> results;
};

std::map<UGCUpdateHandle_t, Update> updates;
std::map<UGCQueryHandle_t, Query> queries;

std::string lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool validTagKey(const char* key) {
    if (!key || !*key || std::strlen(key) > 255)
        return false;
    for (const char* c = key; *c; ++c)
        if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '_')
            return false;
    return true;
}

// Armed fault: true with the code to answer (0: no answer at all).
bool fault(const char* name, int64_t& code) { return plat::base::takeFault(name, code); }

// Lands the item's content in installed/<id> after a download of `latency` pumps.
void startDownload(Session& s, PublishedFileId_t id) {
    std::error_code ec;
    uint64_t total = 0;
    for (fs::recursive_directory_iterator it(itemFolder(s, id) / "content", ec), end; !ec && it != end;
         it.increment(ec))
        if (it->is_regular_file(ec))
            total += it->file_size(ec);
    s.downloads[id] = {pumps(), total};
    post(latency(), [id] {
        AppId_t app = 0;
        {
            std::lock_guard<std::mutex> lock(sessionLock());
            Session* s = session();
            if (!s || !s->downloads.count(id))
                return;
            s->downloads.erase(id);
            if (!s->subscriptions.count(id))
                return;
            const fs::path content = itemFolder(*s, id) / "content";
            std::error_code ec;
            if (fs::is_directory(content, ec)) {
                if (copyTree(content, installFolder(*s, id)) < 0)
                    return;
            } else {
                fs::remove_all(installFolder(*s, id), ec);
                fs::create_directories(installFolder(*s, id), ec);
            }
            s->installed.insert(id);
            app = s->app;
        }
        ItemInstalled_t record{app, id};
        deliverCallback(ItemInstalled_t::k_iCallback, &record);
    });
}

bool matches(const Session& s, const Query& q, const Item& item) {
    if (q.user) {
        if (q.list == k_EUserUGCList_Published && item.owner != q.account)
            return false;
        if (q.list == k_EUserUGCList_Subscribed && !s.subscriptions.count(item.id))
            return false;
    } else if (item.visibility != k_ERemoteStoragePublishedFileVisibilityPublic) {
        return false;
    }
    for (const auto& required : q.required) {
        auto range = item.tags.equal_range(required.first);
        if (std::none_of(range.first, range.second, [&](const auto& tag) { return tag.second == required.second; }))
            return false;
    }
    if (!q.search.empty()) {
        const std::string needle = lower(q.search);
        if (lower(item.title).find(needle) == std::string::npos &&
            lower(item.description).find(needle) == std::string::npos)
            return false;
    }
    return true;
}

const Item* resultOf(UGCQueryHandle_t handle, uint32_t index, const Query** query = nullptr) {
    auto it = queries.find(handle);
    if (it == queries.end() || index >= it->second.results.size())
        return nullptr;
    if (query)
        *query = &it->second;
    return &it->second.results[index];
}

class Ugc final : public ISteamUGC {
public:
    uint32_t GetNumSubscribedItems() override {
        std::lock_guard<std::mutex> lock(sessionLock());
        return session() ? static_cast<uint32_t>(session()->subscriptions.size()) : 0;
    }

    uint32_t GetSubscribedItems(PublishedFileId_t* ids, uint32_t maxEntries) override {
        std::lock_guard<std::mutex> lock(sessionLock());
        Session* s = session();
        uint32_t n = 0;
        if (!s || !ids)
            return 0;
        for (PublishedFileId_t id : s->subscriptions) {
            if (n == maxEntries)
                break;
            ids[n++] = id;
        }
        return n;
    }

    uint32_t GetItemState(PublishedFileId_t id) override {
        std::lock_guard<std::mutex> lock(sessionLock());
        Session* s = session();
        if (!s)
            return k_EItemStateNone;
        uint32_t state = k_EItemStateNone;
        if (s->subscriptions.count(id))
            state |= k_EItemStateSubscribed;
        if (s->installed.count(id))
            state |= k_EItemStateInstalled;
        if (s->downloads.count(id))
            state |= k_EItemStateDownloading | k_EItemStateNeedsUpdate;
        return state;
    }

    bool GetItemInstallInfo(PublishedFileId_t id, uint64_t* sizeOnDisk, char* folder, uint32_t folderSize,
                            uint32_t* timeStamp) override {
        std::lock_guard<std::mutex> lock(sessionLock());
        Session* s = session();
        if (!s || !s->installed.count(id))
            return false;
        std::error_code ec;
        const fs::path path = fs::absolute(installFolder(*s, id), ec);
        const std::string text = path.string();
        if (!folder || text.size() + 1 > folderSize)
            return false;
        copyText(folder, folderSize, text);
        uint64_t size = 0;
        for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec))
                size += it->file_size(ec);
        if (sizeOnDisk)
            *sizeOnDisk = size;
        if (timeStamp)
            *timeStamp = s->items.count(id) ? s->items[id].updated : 0;
        return true;
    }

    bool GetItemDownloadInfo(PublishedFileId_t id, uint64_t* bytesDownloaded, uint64_t* bytesTotal) override {
        std::lock_guard<std::mutex> lock(sessionLock());
        Session* s = session();
        if (!s || !s->downloads.count(id))
            return false;
        const Download& d = s->downloads[id];
        const uint64_t part = std::min<uint64_t>(pumps() - d.startPump, latency());
        if (bytesDownloaded)
            *bytesDownloaded = d.total * part / (latency() + 1);
        if (bytesTotal)
            *bytesTotal = d.total;
        return true;
    }

    SteamAPICall_t SubscribeItem(PublishedFileId_t id) override {
        int64_t code = 0;
        if (fault("ISteamUGC::SubscribeItem", code))
            return answerFault(RemoteStorageSubscribePublishedFileResult_t{static_cast<EResult>(code), id}, code);
        std::lock_guard<std::mutex> lock(sessionLock());
        Session* s = session();
        if (!s)
            return k_uAPICallInvalid;
        if (!s->items.count(id))
            return postResult(RemoteStorageSubscribePublishedFileResult_t{k_EResultFileNotFound, id}, latency());
        const SteamAPICall_t call = newCall();
        post(latency(), [id, call] {
            AppId_t app = 0;
            bool added = false;
            {
                std::lock_guard<std::mutex> lock(sessionLock());
                Session* s = session();
                if (!s)
                    return;
                added = s->subscriptions.insert(id).second;
                saveSubscriptions(*s);
                if (!s->installed.count(id) && !s->downloads.count(id))
                    startDownload(*s, id);
                app = s->app;
            }
            if (added) {
                RemoteStoragePublishedFileSubscribed_t note{id, app};
                deliverCallback(RemoteStoragePublishedFileSubscribed_t::k_iCallback, &note);
            }
            RemoteStorageSubscribePublishedFileResult_t result{k_EResultOK, id};
            deliverResult(call, &result);
        });
        return call;
    }

    SteamAPICall_t UnsubscribeItem(PublishedFileId_t id) override {
        int64_t code = 0;
        if (fault("ISteamUGC::UnsubscribeItem", code))
            return answerFault(RemoteStorageUnsubscribePublishedFileResult_t{static_cast<EResult>(code), id}, code);
        std::lock_guard<std::mutex> lock(sessionLock());
        if (!session())
            return k_uAPICallInvalid;
        const SteamAPICall_t call = newCall();
        post(latency(), [id, call] {
            AppId_t app = 0;
            bool removed = false;
            {
                std::lock_guard<std::mutex> lock(sessionLock());
                Session* s = session();
                if (!s)
                    return;
                removed = s->subscriptions.erase(id) != 0;
                saveSubscriptions(*s);
                s->installed.erase(id);
                s->downloads.erase(id);
                std::error_code ec;
                fs::remove_all(installFolder(*s, id), ec);
                app = s->app;
            }
            if (removed) {
                RemoteStoragePublishedFileUnsubscribed_t note{id, app};
                deliverCallback(RemoteStoragePublishedFileUnsubscribed_t::k_iCallback, &note);
            }
            RemoteStorageUnsubscribePublishedFileResult_t result{k_EResultOK, id};
            deliverResult(call, &result);
        });
        return call;
    }

    SteamAPICall_t CreateItem(AppId_t, EWorkshopFileType) override {
        int64_t code = 0;
        if (fault("ISteamUGC::CreateItem", code))
            return answerFault(CreateItemResult_t{static_cast<EResult>(code), 0, false}, code);
        std::lock_guard<std::mutex> lock(sessionLock());
        Session* s = session();
        if (!s)
            return k_uAPICallInvalid;
        Item item;
        item.id = s->nextId++;
        item.owner = s->account;
        item.created = item.updated = nowSeconds();
        s->items[item.id] = item;
        saveItem(*s, item);
        return postResult(CreateItemResult_t{k_EResultOK, item.id, false}, latency());
    }

    UGCUpdateHandle_t StartItemUpdate(AppId_t, PublishedFileId_t id) override {
        std::lock_guard<std::mutex> lock(sessionLock());
        Session* s = session();
        if (!s)
            return k_UGCUpdateHandleInvalid;
        const UGCUpdateHandle_t handle = s->nextHandle++;
        updates[handle] = Update{};
        updates[handle].id = id;
        return handle;
    }

    bool SetItemTitle(UGCUpdateHandle_t handle, const char* title) override {
        return edit(handle, [&](Update& u) { u.title = title ? title : ""; });
    }
    bool SetItemDescription(UGCUpdateHandle_t handle, const char* description) override {
        return edit(handle, [&](Update& u) { u.description = description ? description : ""; });
    }
    bool SetItemUpdateLanguage(UGCUpdateHandle_t handle, const char* language) override {
        return edit(handle, [&](Update& u) { u.language = language ? language : ""; });
    }
    bool SetItemContent(UGCUpdateHandle_t handle, const char* folder) override {
        return edit(handle, [&](Update& u) { u.content = folder ? folder : ""; });
    }
    bool SetItemPreview(UGCUpdateHandle_t handle, const char* file) override {
        return edit(handle, [&](Update& u) { u.preview = file ? file : ""; });
    }
    bool SetItemVisibility(UGCUpdateHandle_t handle, ERemoteStoragePublishedFileVisibility visibility) override {
        return edit(handle, [&](Update& u) { u.visibility = visibility; });
    }
    bool RemoveItemKeyValueTags(UGCUpdateHandle_t handle, const char* key) override {
        return validTagKey(key) && edit(handle, [&](Update& u) { u.removedTags.emplace_back(key); });
    }
    bool AddItemKeyValueTag(UGCUpdateHandle_t handle, const char* key, const char* value) override {
        return validTagKey(key) && value && std::strlen(value) < 256 &&
               edit(handle, [&](Update& u) { u.addedTags.emplace_back(key, value); });
    }

    SteamAPICall_t SubmitItemUpdate(UGCUpdateHandle_t handle, const char*) override {
        std::lock_guard<std::mutex> lock(sessionLock());
        Session* s = session();
        auto it = updates.find(handle);
        if (!s || it == updates.end())
            return k_uAPICallInvalid;
        const Update u = it->second;
        updates.erase(it);
        int64_t code = 0;
        if (fault("ISteamUGC::SubmitItemUpdate", code))
            return answerFault(SubmitItemUpdateResult_t{static_cast<EResult>(code), false, u.id}, code);
        auto answer = [&](EResult result) {
            return postResult(SubmitItemUpdateResult_t{result, false, u.id}, latency());
        };
        auto found = s->items.find(u.id);
        if (found == s->items.end())
            return answer(k_EResultFileNotFound);
        Item& item = found->second;
        if (item.owner != s->account)
            return answer(k_EResultAccessDenied);
        std::error_code ec;
        if ((u.content && !fs::is_directory(*u.content, ec)) || (u.preview && !fs::is_regular_file(*u.preview, ec)))
            return answer(k_EResultFileNotFound);
        const bool english = u.language.empty() || u.language == "english";
        if (u.title)
            (english ? item.title : item.titles[u.language]) = *u.title;
        if (u.description)
            (english ? item.description : item.descriptions[u.language]) = *u.description;
        if (u.visibility)
            item.visibility = *u.visibility;
        for (const std::string& key : u.removedTags)
            item.tags.erase(key);
        for (const auto& [key, value] : u.addedTags)
            item.tags.emplace(key, value);
        if (u.content && copyTree(*u.content, itemFolder(*s, item.id) / "content") < 0)
            return answer(k_EResultFail);
        if (u.preview) {
            item.preview = "preview" + fs::path(*u.preview).extension().string();
            fs::copy_file(*u.preview, itemFolder(*s, item.id) / item.preview, fs::copy_options::overwrite_existing,
                          ec);
        }
        item.updated = nowSeconds();
        saveItem(*s, item);
        // Subscribers (the author too) receive the new content.
        if (u.content && s->subscriptions.count(item.id))
            startDownload(*s, item.id);
        return answer(k_EResultOK);
    }

    UGCQueryHandle_t CreateQueryUserUGCRequest(AccountID_t account, EUserUGCList list, EUGCMatchingUGCType,
                                               EUserUGCListSortOrder, AppId_t, AppId_t, uint32_t page) override {
        return makeQuery(true, list, 0, account, page);
    }

    UGCQueryHandle_t CreateQueryAllUGCRequest(EUGCQuery order, EUGCMatchingUGCType, AppId_t, AppId_t,
                                              uint32_t page) override {
        return makeQuery(false, 0, order, 0, page);
    }

    bool SetLanguage(UGCQueryHandle_t handle, const char* language) override {
        return editQuery(handle, [&](Query& q) { q.language = language ? language : ""; });
    }
    bool SetReturnKeyValueTags(UGCQueryHandle_t handle, bool returnTags) override {
        return editQuery(handle, [&](Query& q) { q.returnTags = returnTags; });
    }
    bool AddRequiredKeyValueTag(UGCQueryHandle_t handle, const char* key, const char* value) override {
        return validTagKey(key) && value && editQuery(handle, [&](Query& q) { q.required.emplace_back(key, value); });
    }
    bool SetSearchText(UGCQueryHandle_t handle, const char* text) override {
        return editQuery(handle, [&](Query& q) { q.search = text ? text : ""; });
    }

    SteamAPICall_t SendQueryUGCRequest(UGCQueryHandle_t handle) override {
        std::lock_guard<std::mutex> lock(sessionLock());
        Session* s = session();
        auto it = queries.find(handle);
        if (!s || it == queries.end())
            return k_uAPICallInvalid;
        int64_t code = 0;
        if (fault("ISteamUGC::SendQueryUGCRequest", code))
            return answerFault(SteamUGCQueryCompleted_t{handle, static_cast<EResult>(code), 0, 0, false}, code);
        Query& q = it->second;
        std::vector<const Item*> found;
        for (const auto& [id, item] : s->items)
            if (matches(*s, q, item))
                found.push_back(&item);
        std::stable_sort(found.begin(), found.end(), [&](const Item* a, const Item* b) {
            if (!q.user && q.order == k_EUGCQuery_RankedByVote && a->votes != b->votes)
                return a->votes > b->votes;
            if (a->created != b->created)
                return a->created > b->created;
            return a->id > b->id;
        });
        q.results.clear();
        const size_t first = static_cast<size_t>(std::max<uint32_t>(q.page, 1) - 1) * kNumUGCResultsPerPage;
        for (size_t i = first; i < found.size() && i < first + kNumUGCResultsPerPage; ++i) {
            Item copy = *found[i];
            if (copy.titles.count(q.language))
                copy.title = copy.titles[q.language];
            if (copy.descriptions.count(q.language))
                copy.description = copy.descriptions[q.language];
            if (!copy.preview.empty())
                copy.preview = "file://" + fs::absolute(itemFolder(*s, copy.id) / copy.preview, ec_).string();
            q.results.push_back(std::move(copy));
        }
        return postResult(SteamUGCQueryCompleted_t{handle, k_EResultOK, static_cast<uint32_t>(q.results.size()),
                                                   static_cast<uint32_t>(found.size()), false},
                          latency());
    }

    bool GetQueryUGCResult(UGCQueryHandle_t handle, uint32_t index, SteamUGCDetails_t* details) override {
        std::lock_guard<std::mutex> lock(sessionLock());
        Session* s = session();
        const Item* item = resultOf(handle, index);
        if (!s || !item || !details)
            return false;
        *details = SteamUGCDetails_t{};
        details->m_nPublishedFileId = item->id;
        details->m_eResult = k_EResultOK;
        details->m_eFileType = k_EWorkshopFileTypeCommunity;
        details->m_nCreatorAppID = details->m_nConsumerAppID = s->app;
        copyText(details->m_rgchTitle, sizeof details->m_rgchTitle, item->title);
        copyText(details->m_rgchDescription, sizeof details->m_rgchDescription, item->description);
        details->m_ulSteamIDOwner = item->owner;
        details->m_rtimeCreated = item->created;
        details->m_rtimeUpdated = item->updated;
        details->m_eVisibility = static_cast<ERemoteStoragePublishedFileVisibility>(item->visibility);
        details->m_unVotesUp = item->votes;
        return true;
    }

    uint32_t GetQueryUGCNumKeyValueTags(UGCQueryHandle_t handle, uint32_t index) override {
        std::lock_guard<std::mutex> lock(sessionLock());
        const Query* q = nullptr;
        const Item* item = resultOf(handle, index, &q);
        return item && q->returnTags ? static_cast<uint32_t>(item->tags.size()) : 0;
    }

    bool GetQueryUGCKeyValueTag(UGCQueryHandle_t handle, uint32_t index, uint32_t tag, char* key, uint32_t keySize,
                                char* value, uint32_t valueSize) override {
        std::lock_guard<std::mutex> lock(sessionLock());
        const Query* q = nullptr;
        const Item* item = resultOf(handle, index, &q);
        if (!item || !q->returnTags || tag >= item->tags.size() || !key || !value)
            return false;
        auto it = std::next(item->tags.begin(), tag);
        copyText(key, keySize, it->first);
        copyText(value, valueSize, it->second);
        return true;
    }

    bool GetQueryUGCPreviewURL(UGCQueryHandle_t handle, uint32_t index, char* url, uint32_t urlSize) override {
        std::lock_guard<std::mutex> lock(sessionLock());
        const Item* item = resultOf(handle, index);
        if (!item || !url)
            return false;
        copyText(url, urlSize, item->preview);
        return true;
    }

    bool ReleaseQueryUGCRequest(UGCQueryHandle_t handle) override {
        std::lock_guard<std::mutex> lock(sessionLock());
        return queries.erase(handle) != 0;
    }

private:
    template <class P>
    SteamAPICall_t answerFault(const P& record, int64_t code) {
        if (code == 0)
            return newCall(); // an answer that never comes
        return postResult(record, latency());
    }

    template <class F>
    bool edit(UGCUpdateHandle_t handle, F&& change) {
        std::lock_guard<std::mutex> lock(sessionLock());
        auto it = updates.find(handle);
        if (!session() || it == updates.end())
            return false;
        change(it->second);
        return true;
    }

    template <class F>
    bool editQuery(UGCQueryHandle_t handle, F&& change) {
        std::lock_guard<std::mutex> lock(sessionLock());
        auto it = queries.find(handle);
        if (!session() || it == queries.end())
            return false;
        change(it->second);
        return true;
    }

    UGCQueryHandle_t makeQuery(bool user, int32_t list, int32_t order, AccountID_t account, uint32_t page) {
        std::lock_guard<std::mutex> lock(sessionLock());
        Session* s = session();
        if (!s)
            return k_UGCQueryHandleInvalid;
        const UGCQueryHandle_t handle = s->nextHandle++;
        Query& q = queries[handle];
        q = Query{};
        q.user = user;
        q.list = list;
        q.order = order;
        q.account = account;
        q.page = page;
        return handle;
    }

    std::error_code ec_;
};

Ugc ugc;

} // namespace

ISteamUGC* ugcInterface() { return &ugc; }

} // namespace plat::store
