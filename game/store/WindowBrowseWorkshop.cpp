#include "game/store/WindowBrowseWorkshop.h"

#include "game/config/LanguageManager.h"
#include "game/store/ModInfo.h"
#include "game/store/Steam.h"
#include "game/store/UrlImageCache.h"
#include "game/store/WorkshopItemView.h"
#include "game/ui/WindowManager.h"

#include <engine/core/StringUtils.h>

#include <CEGUI/CEGUI.h>

#include <algorithm>
#include <cstdint>
#include <iomanip>
#include <sstream>

namespace QNL {

namespace {

const char* const itemLayout = "GUI/layouts/WorkshopItemView.layout";
const uint32_t itemsPerPage = 50;
// The page list holds no more pages than this, whatever total the store reports.
const uint32_t maxPages = 1000;

CEGUI::ListboxTextItem* makeListItem(const std::wstring& text, uint32_t id) {
    auto* item = new CEGUI::ListboxTextItem(toGuiString(text), 0);
    item->setSelectionBrushImage("GameLook/ComboboxItemHover");
    item->setID(id);
    return item;
}

std::wstring widenText(const std::string& text) {
    std::wstring wide;
    for (char c : text)
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return wide;
}

} // namespace

WindowBrowseWorkshop::WindowBrowseWorkshop() : WindowGame("GUI/layouts/BrowseWorkshop.layout", "menu") {}

WindowBrowseWorkshop::~WindowBrowseWorkshop() {
    if (UrlImageCache::hasInstance())
        UrlImageCache::getInstance()->cancelAll();
    // The rows' windows go with the root window; only the views are left.
    for (WorkshopItemView* view : itemViews)
        delete view;
}

void WindowBrowseWorkshop::init() {
    WindowGame::init();
    modTypeCombobox = dynamic_cast<CEGUI::Combobox*>(get("modTypeCombobox"));
    browseTypeCombobox = dynamic_cast<CEGUI::Combobox*>(get("browseTypeCombobox"));
    pageCombobox = dynamic_cast<CEGUI::Combobox*>(get("pageCombobox"));
    searchButton = get("searchButton");
    searchEditbox = get("searchEditbox");
    statusLabel = get("statusLabel");

    for (int type : {5, 1, 2, 3, 4})
        modTypeCombobox->addItem(makeListItem(getContentTypeLabel(type), static_cast<uint32_t>(type)));
    modTypeCombobox->setItemSelectState(static_cast<size_t>(0), true);

    LanguageManager* language = LanguageManager::getInstance();
    const char* const kinds[] = {"@MostPopular@", "@Recent@", "@Subscribed@"};
    for (uint32_t kind = 0; kind < 3; ++kind)
        browseTypeCombobox->addItem(makeListItem(language->localize(widenText(kinds[kind])), kind));
    browseTypeCombobox->setReadOnly(true);
    browseTypeCombobox->setItemSelectState(static_cast<size_t>(0), true);

    const auto accepted = CEGUI::Combobox::EventListSelectionAccepted;
    modTypeCombobox->subscribeEvent(accepted,
                                    CEGUI::Event::Subscriber(&WindowBrowseWorkshop::onModTypeAccepted, this));
    browseTypeCombobox->subscribeEvent(
        accepted, CEGUI::Event::Subscriber(&WindowBrowseWorkshop::onBrowseTypeAccepted, this));
    pageCombobox->subscribeEvent(accepted,
                                 CEGUI::Event::Subscriber(&WindowBrowseWorkshop::onPageAccepted, this));
    root_->subscribeEvent(CEGUI::Window::EventUpdated,
                          CEGUI::Event::Subscriber(&WindowBrowseWorkshop::onUpdated, this));
    if (CEGUI::Window* ok = get("okButton"))
        ok->subscribeEvent(CEGUI::Window::EventMouseClick,
                           CEGUI::Event::Subscriber(&WindowBrowseWorkshop::onOkClicked, this));
    if (CEGUI::Window* search = get("searchButton"))
        search->subscribeEvent(CEGUI::Window::EventMouseClick,
                               CEGUI::Event::Subscriber(&WindowBrowseWorkshop::onSearchClicked, this));
    // The title's close button closes the way OK does.
    if (CEGUI::Window* close = root_->getChildRecursive("__auto_close__"))
        close->subscribeEvent(CEGUI::Window::EventMouseClick,
                              CEGUI::Event::Subscriber(&WindowBrowseWorkshop::onOkClicked, this));

    setPageCount(1);
    resetPage();
    clearSearch();
}

void WindowBrowseWorkshop::resetPage() {
    page = 1;
    pageCombobox->setText("1");
}

void WindowBrowseWorkshop::clearSearch() {
    searchText.clear();
    searchEditbox->setText("");
}

bool WindowBrowseWorkshop::selectItemById(CEGUI::Combobox* combobox, uint32_t id) {
    for (size_t i = 0; i < combobox->getItemCount(); ++i) {
        CEGUI::ListboxItem* item = combobox->getListboxItemFromIndex(i);
        if (item->getID() == id) {
            combobox->setItemSelectState(item, true);
            return true;
        }
    }
    return false;
}

void WindowBrowseWorkshop::setPageCount(uint32_t count) {
    while (pageCombobox->getItemCount() > count)
        pageCombobox->removeItem(pageCombobox->getListboxItemFromIndex(pageCombobox->getItemCount() - 1));
    while (pageCombobox->getItemCount() < count) {
        const uint32_t next = static_cast<uint32_t>(pageCombobox->getItemCount()) + 1;
        pageCombobox->addItem(makeListItem(std::to_wstring(next), next));
    }
}

void WindowBrowseWorkshop::showSearch() {
    searchEditbox->setVisible(browseType != 2);
    searchButton->setVisible(browseType != 2);
}

bool WindowBrowseWorkshop::onModTypeAccepted(const CEGUI::EventArgs&) {
    CEGUI::ListboxItem* selected = modTypeCombobox->getSelectedItem();
    if (selected && static_cast<int32_t>(selected->getID()) != modType) {
        modType = static_cast<int32_t>(selected->getID());
        clearSearch();
        resetPage();
        query();
    }
    showSearch();
    return true;
}

bool WindowBrowseWorkshop::onBrowseTypeAccepted(const CEGUI::EventArgs&) {
    CEGUI::ListboxItem* selected = browseTypeCombobox->getSelectedItem();
    if (selected && static_cast<int32_t>(selected->getID()) != browseType) {
        browseType = static_cast<int32_t>(selected->getID());
        clearSearch();
        resetPage();
        query();
    }
    showSearch();
    return true;
}

bool WindowBrowseWorkshop::onPageAccepted(const CEGUI::EventArgs&) {
    CEGUI::ListboxItem* selected = pageCombobox->getSelectedItem();
    if (selected && static_cast<int32_t>(selected->getID()) != page) {
        page = static_cast<int32_t>(selected->getID());
        query();
    }
    return true;
}

bool WindowBrowseWorkshop::onSearchClicked(const CEGUI::EventArgs&) {
    searchText = searchEditbox->getText().c_str();
    resetPage();
    query();
    return true;
}

bool WindowBrowseWorkshop::onOkClicked(const CEGUI::EventArgs&) {
    onClose();
    return true;
}

void WindowBrowseWorkshop::showSubscribed() {
    selectItemById(modTypeCombobox, 1);
    selectItemById(browseTypeCombobox, 2);
    modType = 1;
    browseType = 2;
    // The search does not apply to the subscribed list.
    showSearch();
    clearSearch();
    resetPage();
    query();
}

void WindowBrowseWorkshop::setFiltersEnabled(bool enabled) {
    for (CEGUI::Window* widget :
         {static_cast<CEGUI::Window*>(modTypeCombobox), static_cast<CEGUI::Window*>(browseTypeCombobox),
          searchButton, searchEditbox, static_cast<CEGUI::Window*>(pageCombobox)})
        widget->setEnabled(enabled);
}

void WindowBrowseWorkshop::query() {
    setFiltersEnabled(false);
    clearContent();
    const std::string language = Steam::getInstance()->getSteamLanguage();
    std::weak_ptr<char> alive = alive_;
    Workshop::getInstance()->queryItems(modType, browseType, static_cast<uint32_t>(page), 1, language,
                                        searchText, [this, alive](Workshop::Result result) {
                                            if (alive.expired())
                                                return;
                                            setFiltersEnabled(true);
                                            if (result.success && result.queryData) {
                                                fillContent(result.queryData->items);
                                                setPageCount(pageCountOf(result.queryData->totalMatching));
                                            } else if (!result.message.empty()) {
                                                WindowManager::getInstance()->setPendingMessage(
                                                    result.message);
                                            }
                                        });
    refreshStatus();
}

uint32_t WindowBrowseWorkshop::pageCountOf(uint32_t totalMatching) {
    const uint64_t pages = (uint64_t(totalMatching) + itemsPerPage - 1) / itemsPerPage;
    return static_cast<uint32_t>(std::min<uint64_t>(pages, maxPages));
}

void WindowBrowseWorkshop::clearContent() {
    // No preview answer may reach a view that is about to go.
    UrlImageCache::getInstance()->cancelAll();
    for (WorkshopItemView* view : itemViews) {
        if (CEGUI::Window* parent = view->rootWindow->getParent())
            parent->removeChild(view->rootWindow);
        CEGUI::WindowManager::getSingleton().destroyWindow(view->rootWindow);
        delete view;
    }
    itemViews.clear();
}

void WindowBrowseWorkshop::fillContent(const std::vector<WorkshopItem>& items) {
    CEGUI::Window* content = get("content");
    size_t row = itemViews.size();
    for (const WorkshopItem& record : items) {
        if (hasItemView(record))
            continue;
        auto* view = new WorkshopItemView(record, itemLayout);
        view->rootWindow->setPosition(
            CEGUI::UVector2(CEGUI::UDim(0, 0), CEGUI::UDim(0, 100.0f * static_cast<float>(row))));
        for (CEGUI::Window* button : {view->subscribeButton, view->unsubscribeButton}) {
            button->subscribeEvent(CEGUI::Window::EventMouseClick,
                                   CEGUI::Event::Subscriber(&WindowBrowseWorkshop::onSubscribeClicked, this));
            button->setUserData(view);
        }
        content->addChild(view->rootWindow);
        itemViews.push_back(view);
        ++row;
    }
    content->invalidate();
}

bool WindowBrowseWorkshop::hasItemView(const WorkshopItem& record) const {
    return findItemView(record.folderName) != nullptr;
}

WorkshopItemView* WindowBrowseWorkshop::findItemView(const std::string& folderName) const {
    for (WorkshopItemView* view : itemViews)
        if (view->item.folderName == folderName)
            return view;
    return nullptr;
}

bool WindowBrowseWorkshop::onSubscribeClicked(const CEGUI::EventArgs& args) {
    CEGUI::Window* button = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    button->setEnabled(false);
    const bool subscribe = button->getName() == "subscribeButton";
    auto* view = static_cast<WorkshopItemView*>(button->getUserData());
    const std::string folderName = view->item.folderName;
    std::weak_ptr<char> alive = alive_;
    // The operation keeps its own copy of the record: the row may go before it ends.
    Workshop::getInstance()->setSubscribed(
        view->item, subscribe, [this, alive, subscribe, folderName](Workshop::Result result) {
            if (alive.expired())
                return;
            WorkshopItemView* row = findItemView(folderName);
            if (row) {
                row->subscribeButton->setEnabled(true);
                row->unsubscribeButton->setEnabled(true);
            }
            if (result.success) {
                if (row) {
                    row->subscribeButton->setVisible(!subscribe);
                    row->unsubscribeButton->setVisible(subscribe);
                }
            } else if (!result.message.empty()) {
                WindowManager::getInstance()->setPendingMessage(result.message);
            }
        });
    refreshStatus();
    return true;
}

std::string WindowBrowseWorkshop::statusText(uint32_t needUpdate, bool downloading, uint64_t bytesDownloaded,
                                             uint64_t bytesTotal) {
    if (needUpdate == 0)
        return "@UpToDate@";
    std::string text = "@Updates@: " + std::to_string(needUpdate);
    if (downloading) {
        std::ostringstream progress;
        progress << std::fixed << std::setprecision(2);
        // A download whose size is not known yet shows 0%.
        const float share =
            bytesTotal ? static_cast<float>(bytesDownloaded) / static_cast<float>(bytesTotal) : 0.0f;
        progress << static_cast<int64_t>(share * 100.0f) << "% ("
                 << static_cast<float>(bytesDownloaded) / 1024.0f << " / "
                 << static_cast<float>(bytesTotal) / 1024.0f << " KiB)";
        text += " - " + progress.str();
    }
    return text;
}

void WindowBrowseWorkshop::refreshStatus() {
    Steam* steam = Steam::getInstance();
    if (!steam->isInitialized()) {
        statusLabel->setText("");
        return;
    }
    uint32_t needUpdate = 0;
    bool downloading = false;
    ItemDownloadState shown;
    for (uint64_t id : steam->subscribedItems) {
        const ItemDownloadState state = steam->getItemDownloadState(id);
        needUpdate += state.needsUpdate ? 1 : 0;
        if (state.downloading) {
            downloading = true;
            shown = state;
        }
    }
    const std::string text = statusText(needUpdate, downloading, shown.bytesDownloaded, shown.bytesTotal);
    statusLabel->setText(toGuiString(LanguageManager::getInstance()->localize(utf8ToWide(text))));
}

bool WindowBrowseWorkshop::onUpdated(const CEGUI::EventArgs&) {
    // One count for the whole run: it goes on across hiding and showing.
    static int updates = 0;
    if (++updates >= 10) {
        updates = 0;
        refreshStatus();
    }
    return true;
}

bool WindowBrowseWorkshop::onClose() {
    clearContent();
    if (!refreshOwnerList || !refreshOwnerList())
        UrlImageCache::getInstance()->clearMemory();
    root_->hide();
    return true;
}

} // namespace QNL
