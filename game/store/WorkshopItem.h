// One content item (mod, scenario, map or colour correction): a local folder, a workshop
// query result or a new item; its folder and file paths, and what the workshop operations
// write into its folder.
//
// Threads: plain values, used on the main thread (the map and colour lists read paths on
// others).
#pragma once

#include <plat/steam.h>

#include <cstdint>
#include <string>

namespace QNL {

class WorkshopItem {
public:
    WorkshopItem() = default;
    // A local item; the id is the folder name read as an unsigned 64-bit number (0 when it
    // is none).
    WorkshopItem(std::string folderName, int32_t type);
    WorkshopItem(std::string folderName, int32_t type, int32_t modVersion, std::string title,
                 std::string description);
    // A new workshop item: mod version 1, the folder named by the id.
    WorkshopItem(uint64_t id, int32_t type, std::string title, std::string description);
    // Result `index` of a completed query.
    static WorkshopItem fromQuery(UGCQueryHandle_t query, uint32_t index);

    std::string getTitle() const { return title; }
    std::string getDescription() const { return description; }
    std::string getFolderName() const { return folderName; }
    std::string getPreviewUrl() const { return previewUrl; }
    // The type's content folder ("mods" for a type without one) + "/" + the folder name.
    std::string getFolder() const;
    // The working folder + "/" + getFolder(); empty without a working folder.
    std::string getAbsoluteFolder() const;
    std::string getIconPath() const { return getFolder() + "/icon.png"; }
    std::string getAbsoluteIconPath() const { return getAbsoluteFolder() + "/icon.png"; }
    std::string getLocalizationPath() const { return getFolder() + "/localization.csv"; }
    std::string getMapDataPath() const { return getFolder() + "/map.data"; }
    std::string getMapInfoPath() const { return getFolder() + "/mapinfo.lua"; }
    std::string getColorCorrectionPath() const { return getFolder() + "/data.cube"; }
    bool isSubscribed() const;
    bool hasOptions() const;
    // "%Y-%m-%d  %H:%M" of the update time in local time.
    std::string getUpdateTimeText() const;

    std::string folderName;
    uint64_t id = 0;
    int32_t type = 0;
    std::string gameVersion;
    int32_t modVersion = 0;
    std::string title;
    std::string description;
    std::string previewUrl;
    int64_t updateTime = 0;
    bool isPublic = false;
    bool isActive = false;
};

// The folder of a new item with its template files (and the dome map of a map item).
bool createItemFolder(const WorkshopItem& item);
// "version.txt": the game version, CR LF, the mod version.
bool writeVersionFile(const WorkshopItem& item);
// Puts the four key-value tags ("game_version", "mod_version", "status", "type") on an update.
void setItemTags(UGCUpdateHandle_t handle, const WorkshopItem& item);

// "__folder" naming the item's content folder while an upload is prepared and sent.
class FolderMarker {
public:
    explicit FolderMarker(const WorkshopItem& item);
    ~FolderMarker();
    FolderMarker(const FolderMarker&) = delete;
    FolderMarker& operator=(const FolderMarker&) = delete;

    bool written = false;

private:
    std::string path_;
};

// Removes a new item's folder when it ends, unless released.
class FolderGuard {
public:
    explicit FolderGuard(std::string path) : path_(std::move(path)) {}
    ~FolderGuard();
    FolderGuard(const FolderGuard&) = delete;
    FolderGuard& operator=(const FolderGuard&) = delete;
    void release() { path_.clear(); }

private:
    std::string path_;
};

} // namespace QNL
