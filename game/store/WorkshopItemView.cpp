#include "game/store/WorkshopItemView.h"

#include "game/config/LanguageManager.h"
#include "game/store/FSUtils.h"
#include "game/store/GuiText.h"
#include "game/store/ModInfo.h"
#include "game/store/UrlImageCache.h"
#include "game/ui/WindowGame.h"

#include <engine/core/Guarded.h>
#include <engine/core/StringUtils.h>

#include <CEGUI/CEGUI.h>

namespace QNL {

namespace {

// "major.minor." of the game's version: an item made for another build of it gets the mild warning.
std::string gameMinorPrefix() {
    const std::string version = gameVersionText;
    const size_t minorEnd = version.find('.', version.find('.') + 1);
    return minorEnd == std::string::npos ? version + "." : version.substr(0, minorEnd + 1);
}

} // namespace

WorkshopItemView::WorkshopItemView(const WorkshopItem& record, const std::string& layout) : item(record) {
    rootWindow = CEGUI::WindowManager::getSingleton().loadLayoutFromFile(layout);
    rootWindow->setName(item.folderName);
    const auto child = [this](const char* name) { return rootWindow->getChildRecursive(name); };
    titleLabel = child("titleLabel");
    warningImage = child("warningImage");
    descriptionLabel = child("descriptionLabel");
    previewImage = child("previewImage");
    subscribeButton = child("subscribeButton");
    unsubscribeButton = child("unsubscribeButton");
    downButton = child("downButton");
    upButton = child("upButton");
    optionsButton = child("optionsButton");
    activeCheckbox = dynamic_cast<CEGUI::ToggleButton*>(child("activeCheckbox"));
    if (activeCheckbox)
        activeCheckbox->subscribeEvent(CEGUI::Window::EventMouseClick,
                                       CEGUI::Event::Subscriber(&WorkshopItemView::onActiveClicked, this));
    localizeWindowTree(rootWindow);
    refreshContent();
}

void WorkshopItemView::refreshContent() {
    guardedStep(QNL_HERE, "WorkshopItemView.refreshContent", [&] {
        setPlainText(titleLabel, toGuiString(utf8ToWide(item.title)));
        if (warningImage) {
            const bool differs = item.gameVersion != gameVersionText;
            warningImage->setVisible(differs);
            if (differs) {
                warningImage->setTooltipText(escapeGuiMarkup(toGuiString(L"v" + utf8ToWide(item.gameVersion))));
                const std::string prefix = gameMinorPrefix();
                const bool buildOnly = item.gameVersion.compare(0, prefix.size(), prefix) == 0;
                warningImage->setProperty("ImageColours",
                                          buildOnly ? "tl:FFFFFF00 tr:FFFFFF00 bl:FFFFFF00 br:FFFFFF00"
                                                    : "tl:FFFF0000 tr:FFFF0000 bl:FFFF0000 br:FFFF0000");
            }
        }
        setPlainText(descriptionLabel, toGuiString(utf8ToWide(item.description)));
        const bool subscribed = item.isSubscribed();
        if (subscribeButton)
            subscribeButton->setVisible(!subscribed);
        if (unsubscribeButton)
            unsubscribeButton->setVisible(subscribed);
        if (optionsButton)
            optionsButton->setEnabled(item.hasOptions());
        if (activeCheckbox)
            activeCheckbox->setSelected(item.isActive);
    });
    loadPreviewImage();
}

void WorkshopItemView::loadPreviewImage() {
    guardedStep(QNL_HERE, "WorkshopItemView.refreshContent", [&] {
        // An address that names a local file is not taken from a record: only the item's own
        // icon is shown from disk.
        std::string key = item.previewUrl;
        if (!key.empty() && key[0] == '@')
            key.clear();
        if (key.empty() && FSUtils::isFile(utf8ToWide(item.getIconPath())))
            key = "@" + item.getIconPath();
        if (key.empty()) {
            previewImage->setProperty("StretchedImage", "");
            return;
        }
        UrlImageCache::getInstance()->load(key, [this, key](bool loaded) {
            guardedStep(QNL_HERE, "WorkshopItemView.loadPreviewImage(callback)",
                        [&] { previewImage->setProperty("StretchedImage", loaded ? key : std::string()); });
        });
    });
}

bool WorkshopItemView::onActiveClicked(const CEGUI::EventArgs&) {
    item.isActive = activeCheckbox->isSelected();
    return true;
}

} // namespace QNL
