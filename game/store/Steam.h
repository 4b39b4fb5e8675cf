// The store platform over the store's client interface (plat/steam.h): statistics and
// achievements with a delayed store, the language names of the workshop, the subscribed
// items and the store's callbacks.
//
// Threads: made on the main thread at start-up; callbacks and the subscribed set on the main
// thread (interframeUpdate); update() in the frame job "Store:update" after the event job
// that calls setStat and setAchievement; resetAllStats also from a script thread. The
// pending flag and the delay are atomics for those.
#pragma once

#include "game/store/StorePlatform.h"

#include <engine/core/TheSingleton.h>
#include <plat/steam.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace QNL {

struct ItemDownloadState {
    bool needsUpdate = false;
    bool downloading = false;
    uint64_t bytesDownloaded = 0;
    uint64_t bytesTotal = 0;
};

class Steam final : public StorePlatform, public TheSingleton<Steam> {
public:
    Steam();
    using TheSingleton<Steam>::getInstance;

    std::string getLanguage() override { return "en"; }
    bool isInitialized() override { return initialized; }
    void update(int64_t elapsedMs) override;
    void interframeUpdate() override;
    void setAchievement(std::string name) override;
    void setStat(std::string name, int32_t value, bool storeNow) override;
    void resetAllStats() override;
    bool supportsMods() override { return true; }

    // The store's name of a game language code; empty for an unknown code.
    std::string getLanguageName(const std::string& code) const;
    // The store's name of the current game language; "english" for an unknown one.
    std::string getSteamLanguage() const;
    // Empty when the item is not installed.
    std::string getItemInstallFolder(uint64_t id);
    ItemDownloadState getItemDownloadState(uint64_t id);
    uint32_t getAppId();

    bool initialized = false;
    std::atomic<bool> statsPending{false};
    std::atomic<int64_t> storeDelay{0};
    CGameID gameId;
    std::map<std::string, std::string> languageMap;
    std::set<uint64_t> subscribedItems;

private:
    void onUserStatsReceived(UserStatsReceived_t* result);
    void onUserStatsStored(UserStatsStored_t* result);
    void onAchievementStored(UserAchievementStored_t* result);
    void onItemSubscribed(RemoteStoragePublishedFileSubscribed_t* result);
    void onItemUnsubscribed(RemoteStoragePublishedFileUnsubscribed_t* result);
    void onItemInstalled(ItemInstalled_t* result);

    CCallback<Steam, UserStatsReceived_t> statsReceived_{this, &Steam::onUserStatsReceived};
    CCallback<Steam, UserStatsStored_t> statsStored_{this, &Steam::onUserStatsStored};
    CCallback<Steam, UserAchievementStored_t> achievementStored_{this, &Steam::onAchievementStored};
    CCallback<Steam, RemoteStoragePublishedFileSubscribed_t> subscribed_{this, &Steam::onItemSubscribed};
    CCallback<Steam, RemoteStoragePublishedFileUnsubscribed_t> unsubscribed_{this, &Steam::onItemUnsubscribed};
    CCallback<Steam, ItemInstalled_t> installed_{this, &Steam::onItemInstalled};
};

} // namespace QNL
