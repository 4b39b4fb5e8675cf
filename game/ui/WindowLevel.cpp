#include "game/ui/WindowLevel.h"

#include "game/app/Brackenmoor.h"
#include "game/config/LanguageManager.h"
#include "game/frame/GameFlow.h"
#include "game/map/GameMap.h"
#include "game/save/LevelInfoReader.h"
#include "game/script/LuaGlobalFuncs.h"
#include "game/store/ModInfo.h"
#include "game/store/WindowModWarning.h"
#include "game/ui/SaveFolder.h"
#include "game/ui/SaveScreenshot.h"
#include "game/ui/WindowManager.h"
#include "game/world/Game.h"
#include "game/world/GameTime.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>
#include <engine/jobs/JobTemplates.h>
#include <engine/jobs/TaskManager.h>

#include <engine/gui/GUIManager.h>

#include <CEGUI/Affector.h>
#include <CEGUI/Animation.h>
#include <CEGUI/AnimationInstance.h>
#include <CEGUI/AnimationManager.h>
#include <CEGUI/InputEvent.h>
#include <CEGUI/KeyFrame.h>
#include <CEGUI/WindowManager.h>
#include <CEGUI/widgets/ItemEntry.h>
#include <CEGUI/widgets/ItemListbox.h>

#include <cwctype>
#include <string>

namespace QNL {

namespace windowlevel {

const char* const rowType = "GameLook/LevelListboxItem";
const char* const rowTypeZh = "GameLook/LevelListboxItemZh";
constexpr uint32_t pollMilliseconds = 500;

const char* const infoElements[] = {"screenShot", "age1",  "age2",    "students1", "students2", "children1", "children2",
                                    "workers1",   "workers2", "season1", "season2",   "title1",    "title2"};

std::string userString(const CEGUI::Window* window, const char* name) {
    if (!window->isUserStringDefined(name))
        return std::string();
    return window->getUserString(name).c_str();
}

void setPropertyIfPresent(CEGUI::Window* window, const char* name, const std::string& value) {
    if (window->isPropertyPresent(name))
        window->setProperty(name, value);
}

} // namespace windowlevel

void readLevelInfo(WindowLevel::LevelInfo* info, bool loadMode) {
    if (exitRequested)
        return;
    LevelInfoReader reader;
    if (reader.loadFileLevelInfo(info->path, nullptr)) {
        std::wstring lower = info->name.substr(0, 8);
        for (wchar_t& c : lower)
            c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
        const bool autosave = lower == L"autosave";
        if (loadMode || !autosave) {
            const pugi::xml_node node = reader.doc.child("info");
            if (node) {
                info->gameTime = node.attribute("time").as_ullong(0);
                info->title = utf8ToWide(node.attribute("city_name").as_string());
                if (autosave)
                    info->title += L" (autosave)";
            }
        } else {
            info->name.clear();
        }
    } else {
        info->name.clear();
    }
    info->done.store(true, std::memory_order_release);
}

WindowLevel::WindowLevel() : WindowGame("GUI/layouts/SaveLoad.layout", "menu") {
    postJob = [](const std::shared_ptr<AsyncJob>& job) { TaskManager::getInstance()->addTask(job); };
    createDirectories(wideToUtf8(levelsFolder()));
    list_ = dynamic_cast<CEGUI::ItemListbox*>(get("loads"));
    if (CEGUI::Window* screenShot = get("screenShot")) {
        if (createLevelScreenshot())
            screenShot->setProperty("Image", levelScreenshotImage);
        screenShot->hide();
    }
    if (CEGUI::Window* loadText = root_->isChild("LoadText") ? get("LoadText") : nullptr) {
        loadTextPulse = GUI::Manager::getInstance()->createAnimation(0.6f, CEGUI::Animation::RM_Loop);
        CEGUI::Affector* alpha = loadTextPulse->createAffector("Alpha", "float");
        alpha->setApplicationMethod(CEGUI::Affector::AM_Absolute);
        alpha->createKeyFrame(0.0f, "0.1", CEGUI::KeyFrame::P_Linear);
        alpha->createKeyFrame(0.3f, "1.0", CEGUI::KeyFrame::P_Linear);
        alpha->createKeyFrame(0.6f, "0.1", CEGUI::KeyFrame::P_Linear);
        loadTextAnimation = CEGUI::AnimationManager::getSingleton().instantiateAnimation(loadTextPulse);
        loadTextAnimation->setTargetWindow(loadText);
        loadText->hide();
    }
}

WindowLevel::~WindowLevel() {
    waitJobsReverse(infoJobs);
    infoJobs.clear();
    if (CEGUI::AnimationManager* animations = CEGUI::AnimationManager::getSingletonPtr()) {
        if (loadTextAnimation) {
            loadTextAnimation->stop();
            animations->destroyAnimationInstance(loadTextAnimation);
        }
        if (loadTextPulse)
            animations->destroyAnimation(loadTextPulse);
    }
}

void WindowLevel::showLoadText(bool shown) {
    if (!root_->isChild("LoadText"))
        return;
    CEGUI::Window* loadText = get("LoadText");
    loadText->setVisible(shown);
    if (!loadTextAnimation)
        return;
    if (shown)
        loadTextAnimation->start();
    else
        loadTextAnimation->stop();
}

void WindowLevel::init() {
    WindowGame::init();
    const auto subscribe = [this](const char* name, const CEGUI::String& event, auto handler) {
        if (CEGUI::Window* window = get(name))
            window->subscribeEvent(event, CEGUI::Event::Subscriber(handler, this));
    };
    subscribe("load", CEGUI::Window::EventMouseClick, &WindowLevel::onLoadClicked);
    subscribe("delete", CEGUI::Window::EventMouseClick, &WindowLevel::onDeleteClicked);
    subscribe("loads", CEGUI::ItemListbox::EventSelectionChanged, &WindowLevel::onListSelectionChanged);
    if (root_->isChild("__auto_closebutton__"))
        root_->getChild("__auto_closebutton__")
            ->subscribeEvent(CEGUI::Window::EventMouseClick, CEGUI::Event::Subscriber(&WindowLevel::onClose, this));
    root_->subscribeEvent(CEGUI::Window::EventKeyDown, CEGUI::Event::Subscriber(&WindowLevel::onKeyDown, this));
    reselectName.clear();
    refreshLevels();
    refreshMode();
}

void WindowLevel::setMode(bool load) {
    lastSelectedName.clear();
    reselectName.clear();
    loadWhenListed.clear();
    loadMode = load;
    pollCountdown = 0;
    refreshMode();
    if (!list_)
        return;
    list_->clearAllSelections();
    if (list_->getItemCount() > 0)
        selectRow(list_->getItemFromIndex(0));
    // Row 0 of the list as it was: a folder that changed since is read again with its own.
    newestSelected = true;
}

void WindowLevel::refreshMode() {
    guardedStep(QNL_HERE, "WindowLevel.refreshMode", [this] {
        if (CEGUI::Window* remove = get("delete"))
            remove->setEnabled(false);
        if (list_ && loadMode && newSlotItem) {
            newSlotItem->setSelected(false);
            list_->removeItem(newSlotItem);
            newSlotItem = nullptr;
        } else if (list_ && !loadMode && !newSlotItem) {
            auto* row = static_cast<CEGUI::ItemEntry*>(
                CEGUI::WindowManager::getSingleton().createWindow(windowlevel::rowType, ""));
            row->setSelectable(true);
            row->setText("@new_slot@");
            localizeWindowTree(row);
            row->setUserString("slotType", "new");
            row->subscribeEvent(CEGUI::Window::EventMouseDoubleClick,
                                CEGUI::Event::Subscriber(&WindowLevel::onRowDoubleClicked, this));
            if (list_->getItemCount() == 0)
                list_->addItem(row);
            else
                list_->insertItem(row, list_->getItemFromIndex(0));
            newSlotItem = row;
            selectRow(row);
            list_->handleUpdatedItemData();
        }
        if (CEGUI::Window* action = get("load")) {
            action->setText(loadMode ? "@btnLoadGame@" : "@btnSaveGame@");
            action->setTooltipText(loadMode ? "@ttLoadGame@" : "@ttSaveGame@");
        }
        setTitle(loadMode ? L"@loadgame@" : L"@savegame@");
        hideLevelInfo();
        localizeWindowTree(root_);
    });
}

void WindowLevel::refreshLevels() {
    guardedStep(QNL_HERE, "WindowLevel.refreshLevels", [this] {
        waitJobsReverse(infoJobs);
        infoJobs.clear();
        pendingInfos.clear();
        if (list_)
            list_->clearAllSelections();
        if (list_)
            while (list_->getItemCount() > 0)
                list_->removeItem(list_->getItemFromIndex(0));
        newSlotItem = nullptr;
        listedFileCount = 0;
        for (const LevelFile& file : listLevelFiles()) {
            auto info = std::make_unique<LevelInfo>();
            info->name = file.name;
            info->path = file.path;
            info->fileName = toGuiString(file.name).c_str();
            pendingInfos.emplace(file.writeTime, std::move(info));
            ++listedFileCount;
        }
        if (!pendingInfos.empty())
            showLoadText(true);
        for (auto& entry : pendingInfos) {
            auto job = std::make_shared<AsynJobRunFunc2<LevelInfo*, bool>>("load level info", readLevelInfo,
                                                                           entry.second.get(), loadMode);
            infoJobs.push_back(job);
            postJob(job);
        }
    });
}

void WindowLevel::onUpdate() {
    guardedStep(QNL_HERE, "WindowLevel.onUpdate", [this] {
        if (root_->isVisible()) {
            const uint32_t d = GameTime::hasInstance()
                                   ? static_cast<uint32_t>(GameTime::getInstance()->getFrameTime())
                                   : 0;
            pollCountdown = pollCountdown > d ? pollCountdown - d : 0;
            if (pollCountdown == 0) {
                pollCountdown = windowlevel::pollMilliseconds;
                if (countLevelFiles() != listedFileCount) {
                    const std::string selected = newestSelected ? std::string() : getSelectedFileName();
                    windowSelects = true;
                    refreshLevels();
                    refreshMode();
                    windowSelects = false;
                    reselectName = selected;
                    return;
                }
            }
        }
        if (pendingInfos.empty() || !list_)
            return;
        auto last = std::prev(pendingInfos.end());
        LevelInfo& info = *last->second;
        if (!info.done.load(std::memory_order_acquire))
            return;
        bool appended = false;
        bool loadNow = false;
        if (!info.title.empty() && !info.name.empty() && !info.deleted) {
            const bool zh = LanguageManager::getInstance()->locale == "zh-CN";
            auto* row = static_cast<CEGUI::ItemEntry*>(
                CEGUI::WindowManager::getSingleton().createWindow(zh ? windowlevel::rowTypeZh : windowlevel::rowType, ""));
            row->setSelectable(true);
            row->setUserString("slotType", "");
            row->setUserString("file_name", toGuiString(info.name));
            windowlevel::setPropertyIfPresent(row, "Datetime", levelDateText(last->first));
            windowlevel::setPropertyIfPresent(row, "Year", std::to_string(levelYear(info.gameTime)));
            row->setText(toGuiString(info.title));
            row->subscribeEvent(CEGUI::Window::EventMouseDoubleClick,
                                CEGUI::Event::Subscriber(&WindowLevel::onRowDoubleClicked, this));
            localizeWindowTree(row);
            list_->addItem(row);
            appended = true;
        }
        pendingInfos.erase(last);
        if (appended) {
            list_->handleUpdatedItemData();
            CEGUI::ItemEntry* match = nullptr;
            if (!reselectName.empty())
                for (size_t i = 0; i < list_->getItemCount() && !match; ++i)
                    if (windowlevel::userString(list_->getItemFromIndex(i), "file_name") == reselectName)
                        match = list_->getItemFromIndex(i);
            windowSelects = true;
            if (match) {
                selectRow(match);
                list_->ensureItemIsVisibleVert(*match);
                reselectName.clear();
                loadNow = !loadWhenListed.empty() && getSelectedFileName() == loadWhenListed;
            } else if (!list_->getFirstSelectedItem() && list_->getItemCount() > 0) {
                selectRow(list_->getItemFromIndex(0));
            }
            windowSelects = false;
        }
        if (pendingInfos.empty() || appended)
            showLoadText(false);
        if (loadNow) {
            loadWhenListed.clear();
            startLoad(0);
        }
    });
}

CEGUI::ItemEntry* WindowLevel::firstSelectedRow() const { return list_ ? list_->getFirstSelectedItem() : nullptr; }

void WindowLevel::selectRow(CEGUI::ItemEntry* row) {
    if (row->isSelected())
        return;
    row->setSelected(true);
}

std::string WindowLevel::getSelectedFileName() const {
    const CEGUI::ItemEntry* row = firstSelectedRow();
    if (!row || !windowlevel::userString(row, "slotType").empty())
        return std::string();
    return windowlevel::userString(row, "file_name");
}

void WindowLevel::acceptSelection() {
    WindowManager* manager = WindowManager::getInstance();
    if (loadMode)
        // The save the player was asked about is the one loaded, whatever the list shows then.
        manager->showConfirmation(getGameState() == GAME_STATE_GAME, L"@confirm_load@",
                                  [this, name = getSelectedFileName()] { loadSave(name); }, false);
    else
        // The save the player was asked about is the one overwritten, whatever the list shows then.
        manager->showConfirmation(!getSelectedFileName().empty(), L"@confirm_resave@",
                                  [this, name = getSelectedFileName()] { saveAs(name); }, false);
}

void WindowLevel::startLoad(int skip) {
    if (skip != 3) {
        std::vector<QNL::ModInfo> needed;
        for (const ModInfo& mod : saveMods)
            needed.emplace_back(mod.id, mod.gameVersion, mod.modVersion);
        std::vector<QNL::ModInfo> changed;
        std::vector<QNL::ModInfo> notEnabled;
        std::vector<QNL::ModInfo> missing;
        checkModsVersions(needed, changed, notEnabled, missing);
        const bool warnMissing = !missing.empty() && skip != 1;
        if (warnMissing || (!notEnabled.empty() && skip != 2)) {
            std::vector<std::string> ids;
            for (const QNL::ModInfo& mod : warnMissing ? missing : notEnabled)
                ids.push_back(mod.id);
            // A warning still open is replaced; the window manager deletes it.
            if (modWarning)
                modWarning->getRoot()->hide();
            modWarning = std::make_unique<WindowModWarning>(this);
            modWarning->init();
            if (warnMissing)
                modWarning->showMissing(ids);
            else
                modWarning->showDisabled(ids);
            modWarning->show();
            return;
        }
    }
    const int state = getGameState();
    if (state != GAME_STATE_MENU && state != GAME_STATE_GAME) {
        QLOG(0) << "WARNING! Load level can't start, game state: " << state;
        return;
    }
    const std::string name = getSelectedFileName();
    if (!name.empty())
        QNL::startLoad(GameMap::levelPath(name));
}

void WindowLevel::closeModWarning(WindowModWarning* window) {
    if (modWarning.get() == window)
        WindowManager::getInstance()->closeWindow(modWarning.release());
}

void WindowLevel::saveSelected() { saveAs(getSelectedFileName()); }

void WindowLevel::saveAs(const std::string& fileName) {
    GameMap::getInstance()->saveLevel(fileName.empty() ? newSaveName() : fileName, false);
}

CEGUI::ItemEntry* WindowLevel::rowOf(const std::string& fileName) const {
    if (!list_ || fileName.empty())
        return nullptr;
    for (size_t i = 0; i < list_->getItemCount(); ++i) {
        CEGUI::ItemEntry* row = list_->getItemFromIndex(i);
        if (windowlevel::userString(row, "slotType").empty() && windowlevel::userString(row, "file_name") == fileName)
            return row;
    }
    return nullptr;
}

void WindowLevel::loadSave(const std::string& fileName) {
    if (fileName.empty())
        return;
    if (CEGUI::ItemEntry* row = rowOf(fileName)) {
        selectRow(row);
        startLoad(0);
        return;
    }
    // Not listed again yet: the load starts when its row comes in and is selected again.
    loadWhenListed = fileName;
    reselectName = fileName;
}

void WindowLevel::deleteSelected() { deleteSave(getSelectedFileName()); }

void WindowLevel::deleteSave(const std::string& fileName) {
    if (!list_ || fileName.empty())
        return;
    if (!GameMap::deleteLevel(fileName)) {
        WindowManager::getInstance()->setPendingMessage(
            "Error: the process cannot access the file because it is being used by another process");
        return;
    }
    // The list may have been read again since the question: the row is looked up by its name.
    CEGUI::ItemEntry* row = rowOf(fileName);
    for (auto& pending : pendingInfos)
        if (pending.second->fileName == fileName)
            pending.second->deleted = true;
    if (listedFileCount > 0)
        --listedFileCount;
    if (!row)
        return;
    const bool wasSelected = row->isSelected();
    const size_t index = list_->getItemIndex(row);
    row->setSelected(false);
    list_->removeItem(row);
    list_->handleUpdatedItemData();
    if (list_->getItemCount() == 0 || !wasSelected)
        return;
    CEGUI::ItemEntry* next = list_->getItemFromIndex(index == 0 ? 0 : index - 1);
    selectRow(next);
    list_->ensureItemIsVisibleVert(*next);
}

void WindowLevel::onSelectionChanged() {
    hideLevelInfo();
    // The mods a load checks are the selected save's, read with its information.
    saveMods.clear();
    const std::string name = getSelectedFileName();
    // A row the player picks while the list fills again is not taken from them.
    if (!windowSelects) {
        reselectName.clear();
        loadWhenListed.clear();
        newestSelected = false;
    }
    if (name != lastSelectedName && !name.empty()) {
        if (!lastSelectedName.empty())
            playSound2D("sounds/ui_select_save.ogg");
        lastSelectedName = name;
    }
    if (CEGUI::Window* remove = get("delete"))
        remove->setEnabled(!name.empty());
    if (!name.empty())
        showLevelInfo(name);
}

void WindowLevel::setTextOf(const char* name, const std::string& text) {
    if (CEGUI::Window* window = get(name)) {
        window->setText(reinterpret_cast<const CEGUI::utf8*>(text.c_str()));
        window->show();
    }
}

void WindowLevel::showLevelInfo(const std::string& name) {
    LevelInfoReader reader;
    uint8_t* picture = nullptr;
    if (reader.loadFileLevelInfo(GameMap::levelPath(name), &picture)) {
        const pugi::xml_node info = reader.doc.child("info");
        if (info) {
            if (uploadLevelScreenshot(picture, reader.pictureBytes, info.attribute("previewW").as_int(412),
                                      info.attribute("previewH").as_int(319)))
                if (CEGUI::Window* screenShot = get("screenShot"))
                    screenShot->show();
            const uint64_t t = info.attribute("time").as_ullong(0);
            for (const char* label : {"age1", "season1", "title1", "students1", "children1", "workers1"})
                if (CEGUI::Window* window = get(label))
                    window->show();
            setTextOf("age2", std::to_string(levelYear(t)));
            setTextOf("season2", GameTime::hasInstance() ? GameTime::getInstance()->getSeasonName(t) : std::string());
            setTextOf("title2", info.attribute("city_name").as_string());
            setTextOf("students2", std::to_string(info.attribute("students").as_int(0)));
            setTextOf("children2", std::to_string(info.attribute("childrens").as_int(0)));
            setTextOf("workers2", std::to_string(info.attribute("adults").as_int(0)));
            saveMods.clear();
            for (const pugi::xml_node mod : info.child("mod_info").children("m"))
                saveMods.push_back({mod.attribute("id").as_string(), mod.attribute("gameVersion").as_string(),
                                    mod.attribute("modVersion").as_string()});
        }
    }
    delete[] picture;
    localizeWindowTree(root_);
}

void WindowLevel::hideLevelInfo() {
    for (const char* name : windowlevel::infoElements)
        if (CEGUI::Window* window = get(name))
            window->hide();
}

bool WindowLevel::onLoadClicked(const CEGUI::EventArgs& args) {
    if (isLeftClick(args))
        acceptSelection();
    return true;
}

bool WindowLevel::onDeleteClicked(const CEGUI::EventArgs& args) {
    if (isLeftClick(args))
        // The save the player was asked about is the one deleted, whatever the list shows then.
        WindowManager::getInstance()->showConfirmation(true, L"@confirm_delete@",
                                                       [this, name = getSelectedFileName()] { deleteSave(name); },
                                                       false);
    return true;
}

bool WindowLevel::onListSelectionChanged(const CEGUI::EventArgs&) {
    onSelectionChanged();
    return true;
}

// The question this opens is not answered by the same press: the key poll's Enter answers only
// a press that came after the question was shown.
bool WindowLevel::onKeyDown(const CEGUI::EventArgs& args) {
    const auto& key = static_cast<const CEGUI::KeyEventArgs&>(args);
    if (key.scancode != CEGUI::Key::Return && key.scancode != CEGUI::Key::NumpadEnter)
        return false;
    acceptSelection();
    return true;
}

bool WindowLevel::onRowDoubleClicked(const CEGUI::EventArgs& args) {
    auto* row = dynamic_cast<CEGUI::ItemEntry*>(static_cast<const CEGUI::WindowEventArgs&>(args).window);
    if (row)
        selectRow(row);
    acceptSelection();
    return true;
}

bool WindowLevel::onClose(const CEGUI::EventArgs& args) { return onCloseClicked(args); }

} // namespace QNL
