#include "game/store/Steam.h"

#include "game/config/LanguageManager.h"
#include "game/store/Workshop.h"

#include <engine/core/Log.h>

#include <cstring>
#include <vector>

namespace QNL {

Steam::Steam() {
    // "zh-CN" is simplified Chinese.
    languageMap = {{"en", "english"}, {"ru", "russian"}, {"de", "german"},  {"pt-Br", "brazilian"}, {"fr", "french"},
                   {"zh-CN", "schinese"}, {"pl", "polish"}, {"it", "italian"}, {"es", "spanish"}};
    QLOG(0) << "Start init steam";
    initialized = SteamAPI_Init();
    if (!initialized)
        return;
    QLOG(0) << "Check SteamUtils";
    if (!SteamUtils()) {
        initialized = false;
        return;
    }
    QLOG(0) << "Check steam stats";
    gameId = CGameID(SteamUtils()->GetAppID());
    if (ISteamUserStats* stats = SteamUserStats())
        stats->RequestCurrentStats();
    QLOG(0) << "Check steam subscriptions";
    if (ISteamUGC* ugc = SteamUGC()) {
        const uint32_t n = ugc->GetNumSubscribedItems();
        if (n > 0) {
            QLOG(0) << n << " subscribed items";
            std::vector<PublishedFileId_t> ids(n);
            const uint32_t got = ugc->GetSubscribedItems(ids.data(), n);
            subscribedItems.insert(ids.begin(), ids.begin() + got);
        }
    }
    QLOG(0) << "Steam initialized";
}

void Steam::update(int64_t elapsedMs) {
    if (!initialized)
        return;
    if (storeDelay.load() > 0) {
        storeDelay -= elapsedMs;
        return;
    }
    if (statsPending.exchange(false)) {
        if (ISteamUserStats* stats = SteamUserStats())
            stats->StoreStats();
        storeDelay = 10000;
    }
}

void Steam::interframeUpdate() {
    if (initialized)
        SteamAPI_RunCallbacks();
}

void Steam::setAchievement(std::string name) {
    if (ISteamUserStats* stats = SteamUserStats())
        stats->SetAchievement(name.c_str());
    statsPending = true;
    storeDelay = 0;
}

void Steam::setStat(std::string name, int32_t value, bool storeNow) {
    if (ISteamUserStats* stats = SteamUserStats())
        stats->SetStat(name.c_str(), value);
    statsPending = true;
    if (storeNow)
        storeDelay = 0;
}

void Steam::resetAllStats() {
    if (ISteamUserStats* stats = SteamUserStats())
        stats->ResetAllStats(true);
    statsPending = true;
    storeDelay = 0;
}

std::string Steam::getLanguageName(const std::string& code) const {
    auto it = languageMap.find(code);
    return it == languageMap.end() ? std::string() : it->second;
}

std::string Steam::getSteamLanguage() const {
    const std::string name = getLanguageName(LanguageManager::getInstance()->locale);
    return name.empty() ? "english" : name;
}

std::string Steam::getItemInstallFolder(uint64_t id) {
    ISteamUGC* ugc = SteamUGC();
    std::vector<char> folder(2000, '\0');
    uint64_t size = 0;
    uint32_t stamp = 0;
    if (!ugc || !ugc->GetItemInstallInfo(id, &size, folder.data(), 2000, &stamp))
        return std::string();
    return std::string(folder.data());
}

ItemDownloadState Steam::getItemDownloadState(uint64_t id) {
    ItemDownloadState state;
    ISteamUGC* ugc = SteamUGC();
    if (!ugc)
        return state;
    const uint32_t bits = ugc->GetItemState(id);
    state.needsUpdate = (bits & k_EItemStateNeedsUpdate) != 0;
    state.downloading = (bits & k_EItemStateDownloading) != 0;
    if (state.downloading)
        ugc->GetItemDownloadInfo(id, &state.bytesDownloaded, &state.bytesTotal);
    return state;
}

uint32_t Steam::getAppId() { return SteamUtils() ? SteamUtils()->GetAppID() : 0; }

void Steam::onUserStatsReceived(UserStatsReceived_t* result) {
    if (result->m_nGameID != gameId.ToUint64())
        return;
    if (result->m_eResult == k_EResultOK)
        QLOG(0) << "Received stats and achievements from Steam";
    else
        QLOG(0) << "RequestStats - failed, " << static_cast<int>(result->m_eResult);
}

void Steam::onUserStatsStored(UserStatsStored_t* result) {
    if (result->m_nGameID != gameId.ToUint64())
        return;
    switch (result->m_eResult) {
    case k_EResultOK:
        QLOG(0) << "StoreStats - success";
        break;
    case k_EResultInvalidParam:
        QLOG(0) << "StoreStats - some failed to validate";
        break;
    case k_EResultNoConnection:
        QLOG(0) << "StoreStats not sended (no connection).";
        break;
    default:
        QLOG(0) << "StoreStats - failed, error code:" << static_cast<int>(result->m_eResult);
        break;
    }
}

void Steam::onAchievementStored(UserAchievementStored_t* result) {
    if (result->m_nGameID != gameId.ToUint64())
        return;
    const std::string name(result->m_rgchAchievementName,
                           strnlen(result->m_rgchAchievementName, sizeof result->m_rgchAchievementName));
    if (result->m_nMaxProgress == 0)
        QLOG(0) << "Achievement '" << name << "' unlocked!";
    else
        QLOG(0) << "Achievement '" << name << "' progress callback, (" << result->m_nCurProgress << ","
                << result->m_nMaxProgress << ")";
}

void Steam::onItemSubscribed(RemoteStoragePublishedFileSubscribed_t* result) {
    subscribedItems.insert(result->m_nPublishedFileId);
}

void Steam::onItemUnsubscribed(RemoteStoragePublishedFileUnsubscribed_t* result) {
    subscribedItems.erase(result->m_nPublishedFileId);
}

void Steam::onItemInstalled(ItemInstalled_t* result) { Workshop::getInstance()->syncItem(result->m_nPublishedFileId); }

} // namespace QNL
