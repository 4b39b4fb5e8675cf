#include "game/store/WindowInstalledMods.h"

#include "game/app/UserSettings.h"
#include "game/config/LanguageManager.h"
#include "game/store/FSUtils.h"
#include "game/store/ModId.h"
#include "game/store/ModInfo.h"
#include "game/store/UrlImageCache.h"
#include "game/store/WindowBrowseWorkshop.h"
#include "game/store/WindowModOptions.h"
#include "game/store/WindowMyWorkshop.h"
#include "game/store/WorkshopItemView.h"

#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

#include <CEGUI/InputEvent.h>
#include <CEGUI/Window.h>
#include <CEGUI/WindowManager.h>

#include <algorithm>
#include <filesystem>

namespace QNL {

namespace {

std::string userString(const CEGUI::EventArgs& args, const char* name) {
    const CEGUI::Window* window = static_cast<const CEGUI::WindowEventArgs&>(args).window;
    return window->isUserStringDefined(name) ? window->getUserString(name).c_str() : std::string();
}

int rowIndexOf(const CEGUI::EventArgs& args, const char* name) {
    const std::string text = userString(args, name);
    return text.empty() ? -1 : std::atoi(text.c_str());
}

} // namespace

std::vector<std::wstring> getInstalledModList(size_t& enabledCount) {
    std::vector<std::wstring> enabled;
    splitW(utf8ToWide(UserSettings::getValue("ModList", "")), L'|', enabled);
    // One row per mod folder: a repeated entry or one that is no folder name under "mods"
    // would give rows of one name, which the GUI refuses.
    std::vector<std::wstring> list;
    for (const std::wstring& id : enabled)
        if (isPlainModId(wideToUtf8(id)) && std::find(list.begin(), list.end(), id) == list.end())
            list.push_back(id);
    enabledCount = list.size();
    std::vector<std::wstring> folders;
    try {
        folders = FSUtils::listDirectory(L"mods", false);
    } catch (const std::filesystem::filesystem_error& e) {
        QLOG(2) << "Filesystem error: " << e.what();
    }
    // A folder whose name is no identifier (a "|" would split it in the enabled list) gets
    // no row either.
    for (const std::wstring& folder : folders)
        if (isPlainModId(wideToUtf8(folder)) && std::find(list.begin(), list.end(), folder) == list.end())
            list.push_back(folder);
    for (size_t i = 0; i < list.size();) {
        if (FSUtils::isFile(L"mods/" + list[i] + L"/localization.csv")) {
            ++i;
            continue;
        }
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        if (i < enabledCount)
            --enabledCount;
    }
    return list;
}

WindowInstalledMods::WindowInstalledMods() : WindowGame("GUI/layouts/InstalledMods.layout", "menu") {
    browseWindow = std::make_unique<WindowBrowseWorkshop>();
    browseWindow->init();
    // Closing the browse window while this one is shown rebuilds the rows, which keep the
    // previews; otherwise the browse window frees them.
    browseWindow->refreshOwnerList = [this] {
        if (!root_->isVisible())
            return false;
        refreshList();
        return true;
    };
    myWorkshopWindow = std::make_unique<WindowMyWorkshop>(this);
    myWorkshopWindow->init();
    modOptionsWindow = std::make_unique<WindowModOptions>();
    modOptionsWindow->init();
}

WindowInstalledMods::~WindowInstalledMods() {
    if (UrlImageCache::hasInstance())
        UrlImageCache::getInstance()->cancelAll();
    // The rows' windows go with the root window.
    rows.clear();
}

void WindowInstalledMods::init() {
    WindowGame::init();
    const auto subscribe = [this](const char* name, auto handler) {
        if (CEGUI::Window* button = get(name))
            button->subscribeEvent(CEGUI::Window::EventMouseClick, CEGUI::Event::Subscriber(handler, this));
    };
    subscribe("okButton", &WindowInstalledMods::onOkClicked);
    subscribe("browseWorkshopButton", &WindowInstalledMods::onBrowseWorkshopClicked);
    subscribe("myWorkshopButton", &WindowInstalledMods::onMyWorkshopClicked);
    if (root_->isChild("__auto_close__"))
        subscribe("__auto_close__", &WindowInstalledMods::onCloseButton);
}

void WindowInstalledMods::clearList() {
    // No preview answer may reach a view that is about to go.
    UrlImageCache::getInstance()->cancelAll();
    for (const std::unique_ptr<WorkshopItemView>& view : rows) {
        if (CEGUI::Window* parent = view->rootWindow->getParent())
            parent->removeChild(view->rootWindow);
        CEGUI::WindowManager::getSingleton().destroyWindow(view->rootWindow);
    }
    rows.clear();
}

void WindowInstalledMods::refreshList() {
    clearList();
    CEGUI::Window* content = get("content");
    size_t enabledCount = 0;
    const std::vector<std::wstring> list = getInstalledModList(enabledCount);
    rows.reserve(list.size());
    LanguageManager* language = LanguageManager::getInstance();
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string id = wideToUtf8(list[i]);
        const std::string title = wideToUtf8(language->localize(L"@" + list[i] + L":title@"));
        const std::string description = wideToUtf8(language->localize(L"@" + list[i] + L":description@"));
        WorkshopItem item(id, 0, 1, title, description);
        item.isActive = i < enabledCount;
        item.gameVersion = ModInfo(id).gameVersion;
        auto view = std::make_unique<WorkshopItemView>(item, "GUI/layouts/InstalledItemView.layout");
        view->rootWindow->setPosition(
            CEGUI::UVector2(CEGUI::UDim(0, 0), CEGUI::UDim(0, 100.0f * static_cast<float>(i))));
        const auto wire = [this](CEGUI::Window* button, const char* key, const std::string& value, auto handler) {
            if (!button)
                return;
            button->setUserString(key, value);
            button->subscribeEvent(CEGUI::Window::EventMouseClick, CEGUI::Event::Subscriber(handler, this));
        };
        wire(view->downButton, "index", std::to_string(i), &WindowInstalledMods::onMoveClicked);
        wire(view->upButton, "index", std::to_string(static_cast<int>(i) - 1), &WindowInstalledMods::onMoveClicked);
        wire(view->optionsButton, "modId", id, &WindowInstalledMods::onOptionsClicked);
        if (view->upButton && i == 0)
            view->upButton->disable();
        if (view->downButton && i + 1 == list.size())
            view->downButton->disable();
        if (content)
            content->addChild(view->rootWindow);
        rows.push_back(std::move(view));
    }
}

void WindowInstalledMods::saveModList() {
    std::string text;
    for (const std::unique_ptr<WorkshopItemView>& view : rows) {
        if (!view->item.isActive)
            continue;
        if (!text.empty())
            text += "|";
        text += view->item.folderName;
    }
    UserSettings::setValue("ModList", text);
}

void WindowInstalledMods::moveRow(int index) {
    if (index < 0 || static_cast<size_t>(index) + 1 >= rows.size())
        return;
    std::swap(rows[size_t(index)]->item, rows[size_t(index) + 1]->item);
    rows[size_t(index)]->refreshContent();
    rows[size_t(index) + 1]->refreshContent();
}

void WindowInstalledMods::openOptions(const std::string& id) {
    modOptionsWindow->show();
    modOptionsWindow->setModId(id);
}

void WindowInstalledMods::openMyWorkshop() {
    root_->hide();
    myWorkshopWindow->show();
    myWorkshopWindow->clearList();
    myWorkshopWindow->updateButtons();
    myWorkshopWindow->refresh();
}

void WindowInstalledMods::openBrowseWorkshop(bool subscribed) {
    if (subscribed) {
        browseWindow->showSubscribed();
        browseWindow->show();
        return;
    }
    browseWindow->show();
    browseWindow->query();
}

bool WindowInstalledMods::onOkClicked(const CEGUI::EventArgs& args) {
    if (isLeftClick(args)) {
        saveModList();
        root_->hide();
    }
    return true;
}

bool WindowInstalledMods::onCloseButton(const CEGUI::EventArgs& args) {
    // The base's handler hid the window; the choice is kept all the same.
    if (!isLeftClick(args))
        return true;
    saveModList();
    UrlImageCache* cache = UrlImageCache::getInstance();
    cache->cancelAll();
    cache->clearMemory();
    return true;
}

bool WindowInstalledMods::onBrowseWorkshopClicked(const CEGUI::EventArgs& args) {
    if (isLeftClick(args))
        openBrowseWorkshop(false);
    return true;
}

bool WindowInstalledMods::onMyWorkshopClicked(const CEGUI::EventArgs& args) {
    if (isLeftClick(args))
        openMyWorkshop();
    return true;
}

bool WindowInstalledMods::onMoveClicked(const CEGUI::EventArgs& args) {
    if (isLeftClick(args))
        moveRow(rowIndexOf(args, "index"));
    return true;
}

bool WindowInstalledMods::onOptionsClicked(const CEGUI::EventArgs& args) {
    if (isLeftClick(args))
        openOptions(userString(args, "modId"));
    return true;
}

} // namespace QNL
