// The browse-workshop window: one page of a workshop query at a time, one row
// (`WorkshopItemView`) per item, filtered by content type, list kind and a search text; the
// rows' buttons subscribe and unsubscribe; a status line tells how many subscribed items wait
// for an update and how far the current download has come. Layout
// "GUI/layouts/BrowseWorkshop.layout" on the layer "menu"; rows from
// "GUI/layouts/WorkshopItemView.layout".
//
// Threads: the main thread only (GUI events and the workshop completions between frames).
#pragma once

#include "game/store/Workshop.h"
#include "game/ui/WindowGame.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CEGUI {
class Combobox;
} // namespace CEGUI

namespace QNL {

class WorkshopItemView;

class WindowBrowseWorkshop : public WindowGame {
public:
    WindowBrowseWorkshop();
    ~WindowBrowseWorkshop() override;

    // Fills the filters and wires the widgets; no query runs.
    void init() override;
    // Empties the rows, frees the previews (unless the owner's list takes them over) and hides.
    bool onClose();
    // Queries with the current filters and page.
    void query();
    // The player's subscribed mods, from page 1.
    void showSubscribed();
    void refreshStatus();

    // The owner's list refresh on close: true when the owner is shown and rebuilt its list
    // (its rows keep their preview images); the images are freed otherwise.
    std::function<bool()> refreshOwnerList;

    // The status text from the store's view of the subscribed items (untranslated).
    static std::string statusText(uint32_t needUpdate, bool downloading, uint64_t bytesDownloaded,
                                  uint64_t bytesTotal);
    // The number of pages for this many matching items (50 to a page), at most 1000.
    static uint32_t pageCountOf(uint32_t totalMatching);

    CEGUI::Combobox* modTypeCombobox = nullptr;
    CEGUI::Combobox* browseTypeCombobox = nullptr;
    CEGUI::Combobox* pageCombobox = nullptr;
    CEGUI::Window* searchButton = nullptr;
    CEGUI::Window* searchEditbox = nullptr;
    CEGUI::Window* statusLabel = nullptr;
    std::vector<WorkshopItemView*> itemViews;
    int32_t modType = 5;
    int32_t browseType = 0;
    int32_t page = 1;
    std::string searchText;

private:
    bool onModTypeAccepted(const CEGUI::EventArgs& args);
    bool onBrowseTypeAccepted(const CEGUI::EventArgs& args);
    bool onPageAccepted(const CEGUI::EventArgs& args);
    bool onSearchClicked(const CEGUI::EventArgs& args);
    bool onOkClicked(const CEGUI::EventArgs& args);
    bool onUpdated(const CEGUI::EventArgs& args);
    bool onSubscribeClicked(const CEGUI::EventArgs& args);

    void resetPage();
    void clearSearch();
    void setPageCount(uint32_t count);
    void setFiltersEnabled(bool enabled);
    void showSearch();
    void clearContent();
    void fillContent(const std::vector<WorkshopItem>& items);
    bool hasItemView(const WorkshopItem& record) const;
    WorkshopItemView* findItemView(const std::string& folderName) const;
    static bool selectItemById(CEGUI::Combobox* combobox, uint32_t id);

    // Completions that arrive after the window is gone find this expired.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

} // namespace QNL
