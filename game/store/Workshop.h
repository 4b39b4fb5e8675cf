// The workshop service: the local content folders, the workshop operations as routines on
// the main thread (step machines resumed between frames, each waiting for one store call at
// a time), and the synchronisation of subscribed items into the content folders.
//
// Every operation takes its arguments by value (the routine owns its copies, so a window
// that goes away leaves nothing dangling) and a completion handler, called once on the main
// thread: inside the starter when the routine ends before its first wait, later from the
// between-frames update otherwise. Store calls that never answer end after callTimeoutMs.
//
// Threads: the main thread only.
#pragma once

#include "game/store/WorkshopItem.h"

#include <engine/core/TheSingleton.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace QNL {

struct WorkshopQueryData {
    std::vector<WorkshopItem> items;
    uint32_t totalMatching = 0;
};

class Workshop : public TheSingleton<Workshop> {
public:
    struct Result {
        bool success = false;
        // Empty on success, else a localization key ("@UnknownError@", ...).
        std::string message;
        // A successful query's items, valid while the handler runs.
        const WorkshopQueryData* queryData = nullptr;
        // The item as the operation left it (visibility, new mod version, a created item).
        WorkshopItem item;
    };
    using Handler = std::function<void(Result)>;

    // Store calls unanswered for this long end their operation with "@UnknownError@".
    static inline uint32_t callTimeoutMs = 60000;

    // Makes the missing content folders and empties "previews" of its files.
    Workshop();

    void createItem(int32_t type, std::string title, std::string description, Handler handler);
    // kind: 0 most popular, 1 newest, 2 subscribed, 3 the player's own; type 5 means all.
    void queryItems(int32_t type, int32_t kind, uint32_t firstPage, uint32_t pageLimit, std::string language,
                    std::string searchText, Handler handler);
    void setItemVisibility(WorkshopItem item, bool isPublic, Handler handler);
    void deleteItem(WorkshopItem item, Handler handler);
    void updateItem(WorkshopItem item, Handler handler);
    void setSubscribed(WorkshopItem item, bool subscribe, Handler handler);
    // The mods a save needs: texts of decimal item ids.
    void installMods(std::vector<std::string> modIds, Handler handler);

    // Start-up: copies the installed subscribed items that changed, removes synced mod copies
    // of items no longer subscribed.
    void syncMods();
    // Copies one installed item into its content folder and marks the copy as synced.
    void syncItem(uint64_t id);
};

// The content folder named by an item's "__folder" marker: one of the four content folders
// that exists, else "mods".
std::wstring readTargetFolder(const std::wstring& markerPath);
// True for a folder the sync made (it holds "__sync").
bool isSyncedCopy(const std::wstring& folder);

} // namespace QNL
