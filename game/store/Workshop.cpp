#include "game/store/Workshop.h"

#include "game/config/LanguageManager.h"
#include "game/store/FSUtils.h"
#include "game/store/Steam.h"

#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

#include <fstream>
#include <set>

namespace QNL {

namespace {

const char* const workshopContentFolders[] = {"mods", "scenarios", "maps", "colorcorrection"};

} // namespace

Workshop::Workshop() {
    for (const char* folder : workshopContentFolders) {
        const std::wstring path = utf8ToWide(folder);
        if (!FSUtils::isDirectory(path))
            FSUtils::createDirectory(path);
    }
    FSUtils::removeFiles(L"previews", false);
}

std::wstring readTargetFolder(const std::wstring& markerPath) {
    if (!FSUtils::isFile(markerPath))
        return L"mods";
    std::string word;
    {
        std::ifstream in(wideToUtf8(markerPath));
        in >> word;
    }
    // The marker comes with downloaded content: only the content folders are accepted.
    for (const char* folder : workshopContentFolders)
        if (word == folder && FSUtils::isDirectory(utf8ToWide(word)))
            return utf8ToWide(word);
    return L"mods";
}

namespace {

// Puts the folder `from` in the place of `to`; the old `to` stays when that fails.
bool replaceFolder(const std::wstring& from, const std::wstring& to) {
    const std::wstring previous = to + L".previous";
    FSUtils::removeDirectory(previous);
    const bool had = FSUtils::exists(to);
    if (had && !FSUtils::rename(to, previous))
        return false;
    if (!FSUtils::rename(from, to)) {
        if (had)
            FSUtils::rename(previous, to);
        return false;
    }
    if (had)
        FSUtils::removeDirectory(previous);
    return true;
}

// A folder the sync leaves beside an item's copy while it replaces it: the item's number and
// one of the suffixes below.
bool isSyncLeftover(const std::wstring& name) {
    for (const std::wstring suffix : {L".partial", L".previous"}) {
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::wstring number = name.substr(0, name.size() - suffix.size());
        return number.find_first_not_of(L"0123456789") == std::wstring::npos;
    }
    return false;
}

} // namespace

bool isSyncedCopy(const std::wstring& folder) { return FSUtils::isFile(folder + L"/__sync"); }

void Workshop::syncItem(uint64_t id) {
    const std::string number = std::to_string(id);
    QLOG(0) << "Sync " << number << " mod:";
    const std::wstring source = utf8ToWide(Steam::getInstance()->getItemInstallFolder(id));
    if (source.empty()) {
        QLOG(2) << "Steam path is empty: sync aborted";
        return;
    }
    const std::wstring root = readTargetFolder(source + L"/__folder");
    QLOG(0) << "Selected dst directory = " << wideToUtf8(root);
    const std::wstring target = root + L"/" + utf8ToWide(number);
    // A folder the sync did not make is the player's own work (an author's item, a mod put
    // there by hand): it is never replaced.
    if (FSUtils::exists(target) && !isSyncedCopy(target)) {
        QLOG(2) << "Folder " << wideToUtf8(target) << " is not a synced copy: sync aborted";
        return;
    }
    QLOG(0) << "copy " << wideToUtf8(source) << " to " << wideToUtf8(target);
    // The copy is made beside the installed one and takes its place only when whole, so a
    // failed or partial copy never costs a good installed mod.
    const std::wstring staging = target + L".partial";
    FSUtils::removeDirectory(staging);
    if (!FSUtils::copyDirectory(source, staging)) {
        QLOG(2) << "Can't copy directory: sync aborted";
        FSUtils::removeDirectory(staging);
        return;
    }
    if (!replaceFolder(staging, target)) {
        QLOG(2) << "Can't replace " << wideToUtf8(target) << ": sync aborted";
        FSUtils::removeDirectory(staging);
        return;
    }
    const std::wstring marker = target + L"/__folder";
    if (FSUtils::exists(marker)) {
        QLOG(0) << "delete " << wideToUtf8(marker);
        FSUtils::removeFile(marker);
    }
    const std::wstring localization = target + L"/localization.csv";
    if (FSUtils::isFile(localization)) {
        QLOG(0) << "Load localization file " << wideToUtf8(localization);
        LanguageManager::getInstance()->loadFile(localization, utf8ToWide(number + ":"));
    } else {
        QLOG(0) << "Localization file " << wideToUtf8(localization) << " is missing";
    }
    const std::wstring sync = target + L"/__sync";
    if (!FSUtils::writeFile(sync, "\n", 1, true)) {
        QLOG(0) << "can't create " << wideToUtf8(sync);
    }
    QLOG(0) << "Sync " << number << " mod successed";
}

void Workshop::syncMods() {
    Steam* steam = Steam::getInstance();
    if (!steam->isInitialized())
        return;
    QLOG(0) << "Start sync mods";
    // What a sync cut off by the end of the program left beside its item goes first.
    for (const char* folder : workshopContentFolders) {
        const std::wstring root = utf8ToWide(folder);
        for (const std::wstring& entry : FSUtils::listDirectory(root, false))
            if (isSyncLeftover(entry)) {
                QLOG(0) << "delete what a cut-off sync left: " << wideToUtf8(root + L"/" + entry);
                FSUtils::removeDirectory(root + L"/" + entry);
            }
    }
    const std::set<uint64_t> subscribed = steam->subscribedItems;
    ISteamUGC* ugc = SteamUGC();
    for (uint64_t id : subscribed) {
        if (!ugc || !(ugc->GetItemState(id) & k_EItemStateInstalled))
            continue;
        const std::wstring source = utf8ToWide(steam->getItemInstallFolder(id));
        const std::wstring target = readTargetFolder(source + L"/__folder") + L"/" + std::to_wstring(id);
        const uint64_t newTime = static_cast<uint64_t>(FSUtils::getLastWriteTime(source + L"/version.txt"));
        const uint64_t oldTime = static_cast<uint64_t>(FSUtils::getLastWriteTime(target + L"/version.txt"));
        if (newTime > oldTime)
            syncItem(id);
        else
            QLOG(0) << "Mod " << id << " is up to date";
    }
    for (const std::wstring& entry : FSUtils::listDirectory(L"mods", false)) {
        if (!isSyncedCopy(L"mods/" + entry))
            continue;
        bool keep = false;
        for (uint64_t id : subscribed)
            keep |= std::to_wstring(id) == entry;
        if (keep)
            continue;
        if (!FSUtils::removeDirectory(L"mods/" + entry)) {
            QLOG(0) << "Can't delete " << wideToUtf8(entry);
        }
    }
    QLOG(0) << "Sync mods ended";
}

} // namespace QNL
