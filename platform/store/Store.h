// The offline store's internals: the delivery queue and the session state.
#pragma once

#include "plat/steam.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace plat::store {

// Delivery queue. `run` is called inside SteamAPI_RunCallbacks once `delay` more pumps have
// begun (at least 1).
void post(uint64_t delay, std::function<void()> run);
SteamAPICall_t newCall();
void deliverCallback(int callbackId, void* record);
void deliverResult(SteamAPICall_t call, void* record);
void dropPending();
uint64_t pumps();
uint64_t latency();

template <class P>
void postCallback(const P& record, uint64_t delay) {
    P copy = record;
    post(delay, [copy]() mutable { deliverCallback(P::k_iCallback, &copy); });
}

template <class P>
SteamAPICall_t postResult(const P& record, uint64_t delay) {
    const SteamAPICall_t call = newCall();
    P copy = record;
    post(delay, [copy, call]() mutable { deliverResult(call, &copy); });
    return call;
}

struct Item {
    PublishedFileId_t id = 0;
    AccountID_t owner = 0;
    std::string title;
    std::string description;
    std::map<std::string, std::string> titles;       // by language
    std::map<std::string, std::string> descriptions; // by language
    int32_t visibility = k_ERemoteStoragePublishedFileVisibilityPrivate;
    uint32_t created = 0;
    uint32_t updated = 0;
    uint32_t votes = 0;
    std::multimap<std::string, std::string> tags;
    std::string preview; // file name inside the item's folder, empty without one
};

struct Download {
    uint64_t startPump = 0;
    uint64_t total = 0;
};

struct Session {
    std::filesystem::path dir;
    AppId_t app = 1;
    AccountID_t account = 0;
    std::set<std::string> statNames;
    std::set<std::string> achievementNames;
    std::map<std::string, int32_t> stats;
    std::set<std::string> achieved;
    std::set<std::string> storedAchieved;
    std::set<PublishedFileId_t> subscriptions;
    std::set<PublishedFileId_t> installed;
    std::map<PublishedFileId_t, Download> downloads;
    std::map<PublishedFileId_t, Item> items;
    PublishedFileId_t nextId = 1000000;
    uint64_t nextHandle = 1;
};

// The started session, or null. Take sessionLock() around every use.
std::mutex& sessionLock();
Session* session();

std::filesystem::path itemFolder(const Session& s, PublishedFileId_t id);
std::filesystem::path installFolder(const Session& s, PublishedFileId_t id);
void saveItem(const Session& s, const Item& item);
void saveSubscriptions(const Session& s);
// Copies a folder tree, keeping the files' modification times; returns the bytes copied,
// or -1 when the source is no folder, either end is a symbolic link or a copy failed (the
// target is then removed). Links inside the source are not copied and never followed.
int64_t copyTree(const std::filesystem::path& from, const std::filesystem::path& to);
uint32_t nowSeconds();
void copyText(char* out, size_t size, const std::string& text);

} // namespace plat::store
