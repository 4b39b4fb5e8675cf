#include "game/store/WorkshopItem.h"

#include "game/config/GameConfig.h"
#include "game/config/LanguageManager.h"
#include "game/store/DefaultIcon.h"
#include "game/store/FSUtils.h"
#include "game/store/ModInfo.h"
#include "game/store/QuotedText.h"
#include "game/store/Steam.h"

#include <engine/core/StringUtils.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <ctime>
#include <vector>

namespace QNL {

namespace {

// Leading blanks, then the leading digits as an unsigned 64-bit number; 0 when there are
// none or the number does not fit.
uint64_t readItemId(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    uint64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        if (value > (UINT64_MAX - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return value;
}

// Leading blanks, then the leading digits; 0 when there are none.
int32_t readTagVersion(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < INT32_MAX; ++i)
        value = value * 10 + (text[i] - '0');
    return static_cast<int32_t>(std::min<int64_t>(value, INT32_MAX));
}

bool writeItemText(const std::string& path, const std::string& text, bool overwrite = false) {
    return FSUtils::writeFile(utf8ToWide(path), text.data(), static_cast<uint32_t>(text.size()), overwrite);
}

} // namespace

WorkshopItem::WorkshopItem(std::string name, int32_t itemType) : WorkshopItem(std::move(name), itemType, 0, "", "") {}

WorkshopItem::WorkshopItem(std::string name, int32_t itemType, int32_t version, std::string itemTitle,
                           std::string itemDescription)
    : folderName(std::move(name)), type(itemType), modVersion(version), title(std::move(itemTitle)),
      description(std::move(itemDescription)) {
    id = readItemId(folderName);
}

WorkshopItem::WorkshopItem(uint64_t itemId, int32_t itemType, std::string itemTitle, std::string itemDescription)
    : folderName(std::to_string(itemId)), id(itemId), type(itemType), modVersion(1), title(std::move(itemTitle)),
      description(std::move(itemDescription)) {}

WorkshopItem WorkshopItem::fromQuery(UGCQueryHandle_t query, uint32_t index) {
    WorkshopItem item;
    ISteamUGC* ugc = SteamUGC();
    if (!ugc)
        return item;
    auto details = std::make_unique<SteamUGCDetails_t>();
    if (ugc->GetQueryUGCResult(query, index, details.get())) {
        item.id = details->m_nPublishedFileId;
        item.folderName = std::to_string(item.id);
        item.title = details->m_rgchTitle;
        item.description = details->m_rgchDescription;
        item.updateTime = details->m_rtimeUpdated;
        item.isPublic = details->m_eVisibility == k_ERemoteStoragePublishedFileVisibilityPublic;
    }
    const uint32_t tags = ugc->GetQueryUGCNumKeyValueTags(query, index);
    for (uint32_t k = 0; k < tags; ++k) {
        char key[256] = {};
        char value[256] = {};
        ugc->GetQueryUGCKeyValueTag(query, index, k, key, sizeof key, value, sizeof value);
        std::string name = key;
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == "type")
            item.type = getContentTypeByName(value);
        else if (name == "game_version")
            item.gameVersion = value;
        else if (name == "mod_version")
            item.modVersion = readTagVersion(value);
    }
    std::vector<char> url(1000, '\0');
    ugc->GetQueryUGCPreviewURL(query, index, url.data(), 1000);
    item.previewUrl = url.data();
    return item;
}

std::string WorkshopItem::getFolder() const {
    std::string root = getContentFolder(type);
    if (root.empty())
        root = "mods";
    return root + "/" + folderName;
}

std::string WorkshopItem::getAbsoluteFolder() const {
    const std::string here = wideToUtf8(getCurrentDirectory());
    if (here.empty())
        return std::string();
    return here + "/" + getFolder();
}

bool WorkshopItem::isSubscribed() const { return Steam::getInstance()->subscribedItems.count(id) != 0; }

bool WorkshopItem::hasOptions() const { return FSUtils::isFile(utf8ToWide(getFolder() + "/options.lua")); }

std::string WorkshopItem::getUpdateTimeText() const {
    const std::time_t time = static_cast<std::time_t>(updateTime);
    std::tm local{};
    localtime_r(&time, &local);
    char buffer[30] = {};
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d  %H:%M", &local);
    return buffer;
}

bool createItemFolder(const WorkshopItem& item) {
    const std::string folder = item.getAbsoluteFolder();
    if (folder.empty() || !FSUtils::createDirectory(utf8ToWide(folder)))
        return false;
    const std::string empties = ",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"";
    const std::string table = "\"ID\",\"shortCode\",\"en\",\"ru\",\"de\",\"pt-Br\",\"fr\",\"zh-CN\",\"pl\",\"it\",\"es\"\n"
                              "\"1\",\"title\"," + quoteEscaped(item.title) + empties + "\n" +
                              "\"2\",\"description\"," + quoteEscaped(item.description) + empties + "\n";
    // Escaped, so the table's reader gives back the texts as they were typed.
    if (!writeItemText(folder + "/localization.csv", table))
        return false;
    const std::vector<uint8_t>& icon = getDefaultIconPng();
    if (!FSUtils::writeFile(utf8ToWide(folder + "/icon.png"), icon.data(), static_cast<uint32_t>(icon.size()), false))
        return false;
    if (FSUtils::isFile(utf8ToWide(item.getLocalizationPath())))
        LanguageManager::getInstance()->loadFile(utf8ToWide(item.getLocalizationPath()),
                                                 utf8ToWide(item.folderName + ":"));
    if (item.type != CONTENT_MAP)
        return true;
    std::vector<float> heights(512 * 512);
    const float scale = 0.0007535205f;
    for (int r = 0; r < 512; ++r) {
        for (int c = 0; c < 512; ++c) {
            const int dy = 256 - r;
            const int dx = 256 - c;
            heights[static_cast<size_t>(r * 512 + c)] = 40.0f - static_cast<float>(dx * dx + dy * dy) * scale;
        }
    }
    if (!FSUtils::writeFile(utf8ToWide(folder + "/map.data"), heights.data(),
                            static_cast<uint32_t>(heights.size() * sizeof(float)), false))
        return false;
    return writeItemText(folder + "/mapinfo.lua",
                     "return \n{\n\tformat = 'float',\n\tscale = 1,\n\toffset = 0,\n\tlandingPlace = {\n"
                     "\t\tx = 256,\n\t\ty = 256,\n\t\tradius = 20\n\t}\n}\n");
}

bool writeVersionFile(const WorkshopItem& item) {
    const std::wstring path = utf8ToWide(item.getAbsoluteFolder() + "/version.txt");
    if (FSUtils::isFile(path))
        FSUtils::removeFile(path);
    const std::string text = std::string(gameVersionText) + "\r\n" + std::to_string(item.modVersion);
    return FSUtils::writeFile(path, text.data(), static_cast<uint32_t>(text.size()), false);
}

void setItemTags(UGCUpdateHandle_t handle, const WorkshopItem& item) {
    ISteamUGC* ugc = SteamUGC();
    if (!ugc)
        return;
    const std::pair<const char*, std::string> tags[] = {{"game_version", gameVersionText},
                                                        {"mod_version", std::to_string(item.modVersion)},
                                                        {"status", "valid"},
                                                        {"type", getContentTypeName(item.type)}};
    for (const auto& [key, value] : tags) {
        ugc->RemoveItemKeyValueTags(handle, key);
        ugc->AddItemKeyValueTag(handle, key, value.c_str());
    }
}

FolderMarker::FolderMarker(const WorkshopItem& item) : path_(item.getAbsoluteFolder() + "/__folder") {
    const std::wstring path = utf8ToWide(path_);
    if (FSUtils::isFile(path))
        FSUtils::removeFile(path);
    const std::string root = getContentFolder(item.type);
    written = FSUtils::writeFile(path, root.data(), static_cast<uint32_t>(root.size()), false);
}

FolderMarker::~FolderMarker() {
    const std::wstring path = utf8ToWide(path_);
    if (FSUtils::isFile(path))
        FSUtils::removeFile(path);
}

FolderGuard::~FolderGuard() {
    if (!path_.empty())
        FSUtils::removeDirectory(utf8ToWide(path_));
}

} // namespace QNL
