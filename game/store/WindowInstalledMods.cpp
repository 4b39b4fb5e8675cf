#include "game/store/WindowInstalledMods.h"

#include "game/app/UserSettings.h"
#include "game/config/LanguageManager.h"
#include "game/store/FSUtils.h"
#include "game/store/ModInfo.h"
#include "game/store/WindowModOptions.h"
#include "game/store/WindowMyWorkshop.h"

#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

#include <CEGUI/InputEvent.h>
#include <CEGUI/Window.h>
#include <CEGUI/WindowManager.h>
#include <CEGUI/widgets/ToggleButton.h>

#include <algorithm>
#include <filesystem>

namespace QNL {

namespace {

CEGUI::Window* rowChild(CEGUI::Window* root, const char* name) { return root->getChildRecursive(name); }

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
    std::vector<std::wstring> list;
    splitW(utf8ToWide(UserSettings::getValue("ModList", "")), L'|', list);
    enabledCount = list.size();
    std::vector<std::wstring> folders;
    try {
        folders = FSUtils::listDirectory(L"mods", false);
    } catch (const std::filesystem::filesystem_error& e) {
        QLOG(2) << "Filesystem error: " << e.what();
    }
    for (const std::wstring& folder : folders)
        if (std::find(list.begin(), list.end(), folder) == list.end())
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
    myWorkshopWindow = std::make_unique<WindowMyWorkshop>(this);
    myWorkshopWindow->init();
    modOptionsWindow = std::make_unique<WindowModOptions>();
    modOptionsWindow->init();
}

WindowInstalledMods::~WindowInstalledMods() { clearList(); }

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
    // The preview cache's pending requests are cancelled here once the rows show previews.
    for (Row& row : rows) {
        if (CEGUI::Window* parent = row.root->getParent())
            parent->removeChild(row.root);
        CEGUI::WindowManager::getSingleton().destroyWindow(row.root);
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
        Row row;
        row.item = WorkshopItem(id, 0, 1, title, description);
        row.item.isActive = i < enabledCount;
        row.item.gameVersion = ModInfo(id).gameVersion;
        row.root = CEGUI::WindowManager::getSingleton().loadLayoutFromFile("GUI/layouts/InstalledItemView.layout", "");
        row.root->setName("mod" + std::to_string(i));
        row.root->setPosition(CEGUI::UVector2(CEGUI::UDim(0, 0), CEGUI::UDim(0, 100.0f * static_cast<float>(i))));
        localizeWindowTree(row.root);
        const std::string index = std::to_string(i);
        const auto wire = [this, &row](const char* name, const char* key, const std::string& value, auto handler,
                                       const CEGUI::String& event) {
            CEGUI::Window* child = rowChild(row.root, name);
            if (!child)
                return static_cast<CEGUI::Window*>(nullptr);
            child->setUserString(key, value);
            child->subscribeEvent(event, CEGUI::Event::Subscriber(handler, this));
            return child;
        };
        CEGUI::Window* down = wire("downButton", "index", index, &WindowInstalledMods::onMoveClicked,
                                   CEGUI::Window::EventMouseClick);
        CEGUI::Window* up = wire("upButton", "index", std::to_string(static_cast<int>(i) - 1),
                                 &WindowInstalledMods::onMoveClicked, CEGUI::Window::EventMouseClick);
        wire("optionsButton", "modId", id, &WindowInstalledMods::onOptionsClicked, CEGUI::Window::EventMouseClick);
        wire("activeCheckbox", "row", index, &WindowInstalledMods::onActiveClicked,
             CEGUI::ToggleButton::EventSelectStateChanged);
        if (up && i == 0)
            up->disable();
        if (down && i + 1 == list.size())
            down->disable();
        showRow(row);
        if (content)
            content->addChild(row.root);
        rows.push_back(row);
    }
}

void WindowInstalledMods::showRow(Row& row) {
    const WorkshopItem& item = row.item;
    if (CEGUI::Window* title = rowChild(row.root, "titleLabel"))
        title->setText(toGuiString(utf8ToWide(item.title)));
    if (CEGUI::Window* description = rowChild(row.root, "descriptionLabel"))
        description->setText(toGuiString(utf8ToWide(item.description)));
    if (CEGUI::Window* warning = rowChild(row.root, "warningImage")) {
        const bool differs = item.gameVersion != gameVersionText;
        warning->setVisible(differs);
        if (differs) {
            warning->setTooltipText(toGuiString(L"v" + utf8ToWide(item.gameVersion)));
            const bool sameMinor = item.gameVersion.compare(0, 4, "1.1.") == 0;
            warning->setProperty("ImageColours", sameMinor
                                                     ? "tl:FFFFFF00 tr:FFFFFF00 bl:FFFFFF00 br:FFFFFF00"
                                                     : "tl:FFFF0000 tr:FFFF0000 bl:FFFF0000 br:FFFF0000");
        }
    }
    if (CEGUI::Window* options = rowChild(row.root, "optionsButton"))
        options->setEnabled(item.hasOptions());
    // Copied first: the checkbox's handler writes the active flag back into this record.
    const bool active = item.isActive;
    if (auto* checkbox = dynamic_cast<CEGUI::ToggleButton*>(rowChild(row.root, "activeCheckbox")))
        checkbox->setSelected(active);
    row.item.isActive = active;
    // The preview image comes from the preview cache (the item's "icon.png") once it is built.
}

void WindowInstalledMods::saveModList() {
    std::string text;
    for (const Row& row : rows) {
        if (!row.item.isActive)
            continue;
        if (!text.empty())
            text += "|";
        text += row.item.folderName;
    }
    UserSettings::setValue("ModList", text);
}

void WindowInstalledMods::moveRow(int index) {
    if (index < 0 || static_cast<size_t>(index) + 1 >= rows.size())
        return;
    std::swap(rows[size_t(index)].item, rows[size_t(index) + 1].item);
    showRow(rows[size_t(index)]);
    showRow(rows[size_t(index) + 1]);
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

void WindowInstalledMods::openBrowseWorkshop(bool) {
    // The browse-workshop window (query and subscribed views) opens here once it is built.
}

bool WindowInstalledMods::onOkClicked(const CEGUI::EventArgs& args) {
    if (isLeftClick(args)) {
        saveModList();
        root_->hide();
    }
    return true;
}

bool WindowInstalledMods::onCloseButton(const CEGUI::EventArgs& args) {
    // The base's handler hid the window; the choice is kept all the same. The preview cache
    // cancels its downloads and frees its images here once it is built.
    if (isLeftClick(args))
        saveModList();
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

bool WindowInstalledMods::onActiveClicked(const CEGUI::EventArgs& args) {
    const int index = rowIndexOf(args, "row");
    if (index < 0 || static_cast<size_t>(index) >= rows.size())
        return true;
    const auto* checkbox = static_cast<const CEGUI::ToggleButton*>(static_cast<const CEGUI::WindowEventArgs&>(args).window);
    rows[size_t(index)].item.isActive = checkbox->isSelected();
    return true;
}

} // namespace QNL
