#include "game/frame/UpdateUI.h"

#include "game/actions/Action.h"
#include "game/actions/ActionBuilding.h"
#include "game/actions/ActionManager.h"
#include "game/actions/ActionPavement.h"
#include "game/actions/ActionSizableBuilding.h"
#include "game/app/Brackenmoor.h"
#include "game/app/RenderDetails.h"
#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/ui/WindowBuildingInfo.h"
#include "game/ui/WindowBuildingText.h"
#include "game/ui/WindowLogs.h"
#include "game/ui/WindowManager.h"
#include "game/world/Game.h"
#include "game/world/IconsObject.h"

#include <engine/core/Guarded.h>
#include <engine/core/StringUtils.h>
#include <engine/gui/GUIManager.h>

#include <CEGUI/Window.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

namespace QNL {

namespace updateui {

// A building's row lies this many pixels below a citizen's over the same point.
constexpr float buildingIconsLift = -40.0f;
// The placement panel floats this far over the previewed pavement.
constexpr float pavementPanelLift = 3.0f;

} // namespace updateui

std::vector<std::array<std::string, 3>> currentToolHelp() {
    std::vector<std::array<std::string, 3>> lines;
    const Action* tool = Game::instance().getActionManager().getAction();
    if (const std::vector<HelpLine>* help = tool ? tool->helpLines() : nullptr)
        for (const HelpLine& line : *help)
            lines.push_back({line.text, line.image, line.key});
    return lines;
}

namespace updateui {

// What the placement panel shows for the current tool.
struct PanelView {
    const BuildingConfig* config = nullptr;
    bool infoShown = false;
    std::string infoText;
    std::string infoColour;
    uint32_t work = 0;
    D3DXVECTOR3 anchor{0.0f, 0.0f, 0.0f};
    // A sizable building's dragged area: its costs, builders and size (null costs: the
    // building tool's panel, which shows its configuration's).
    const std::map<std::string, uint32_t>* costs = nullptr;
    uint32_t time = 0;
    uint32_t builders = 0;
    int32_t width = 0;
    int32_t length = 0;
    // The building tool's size: once its cursor was over the map (else no size is shown).
    bool sized = false;

    // What the window shows of the view: its building, costs, builders and size.
    bool showsAs(const PanelView& other) const {
        return config == other.config && work == other.work && (costs != nullptr) == (other.costs != nullptr) &&
               sized == other.sized && width == other.width && length == other.length &&
               (!costs || (*costs == *other.costs && time == other.time && builders == other.builders));
    }
};

// The panel of a building, sizable building or pavement tool; false when none is shown.
bool currentPanel(PanelView& view) {
    const Action* action = Game::instance().getActionManager().getAction();
    if (const auto* tool = dynamic_cast<const ActionBuilding*>(action)) {
        const PlacementPanel& panel = tool->panel;
        view = {tool->getConfig(), panel.infoShown, panel.infoText, panel.infoColour, panel.terrainWork, panel.anchor};
        if (view.config && !panel.sizeText.empty()) {
            view.sized = true;
            view.width = static_cast<int32_t>(view.config->width);
            view.length = static_cast<int32_t>(view.config->length);
        }
        return panel.shown && view.config;
    }
    if (const auto* tool = dynamic_cast<const ActionSizableBuilding*>(action)) {
        const ToolPanel& panel = tool->panel;
        view = {tool->buildingConfig, panel.infoShown, panel.infoText, panel.infoColour, panel.work, panel.anchor,
                &tool->costs, tool->costTime, panel.builders, panel.width, panel.length, true};
        return panel.shown && view.config;
    }
    // The pavement's block while it is previewed: its configuration, its size, no terrain work.
    if (const auto* tool = dynamic_cast<const ActionPavement*>(action)) {
        Building* preview = tool->previewBuilding.get();
        if (!preview || !tool->config)
            return false;
        const D3DXVECTOR3 at = preview->getPos3D();
        view = {tool->config, false, {}, {}, 0, D3DXVECTOR3(at.x, at.y + pavementPanelLift, at.z)};
        view.sized = true;
        view.width = static_cast<int32_t>(tool->config->width);
        view.length = static_cast<int32_t>(tool->config->length);
        return true;
    }
    return false;
}

} // namespace updateui

void showBuildingText(WindowManager& windows) {
    WindowBuildingText* window = windows.getBuildingTextWindow();
    if (!window || !window->getRoot())
        return;
    static ToolCard shownCard;
    static const WindowBuildingText* shownWindow = nullptr;
    if (shownWindow != window)
        shownCard = ToolCard();
    shownWindow = window;
    const Action* tool = Game::instance().getActionManager().getAction();
    const ToolCard* card = tool ? tool->toolCard() : nullptr;
    if (!card || !card->shown) {
        if (shownCard.shown)
            window->getRoot()->hide();
        shownCard = ToolCard();
        return;
    }
    if (!shownCard.shown || shownCard.title != card->title || shownCard.text != card->text ||
        shownCard.config != card->config || shownCard.workers != card->workers) {
        shownCard = *card;
        window->setText(utf8ToWide(card->title), utf8ToWide(card->text), card->config, card->workers);
    }
    window->getRoot()->show();
}

void showPlacementPanel(WindowManager& windows) {
    WindowBuildingInfo* info = windows.getBuildingInfoWindow();
    if (!info || !info->getRoot())
        return;
    static updateui::PanelView shown;
    static std::map<std::string, uint32_t> shownCosts;
    static const WindowBuildingInfo* shownWindow = nullptr;
    if (shownWindow != info)
        shown = updateui::PanelView();
    shownWindow = info;
    updateui::PanelView panel;
    if (!updateui::currentPanel(panel)) {
        if (shown.config)
            info->getRoot()->hide();
        shown = updateui::PanelView();
        return;
    }
    if (!shown.showsAs(panel)) {
        shown = panel;
        info->setBuilding(*panel.config, panel.work);
        // A dragged area's own costs, builders and size over the configuration's.
        if (panel.costs) {
            shownCosts = *panel.costs;
            shown.costs = &shownCosts;
            info->setResources(*panel.costs, panel.time, panel.work);
            info->setAmount(static_cast<int>(panel.builders));
        }
        // Every tool shows its own size or none: the panel is shared with the road and area tools.
        if (panel.sized)
            info->setSize(static_cast<uint32_t>(std::max(panel.width, 0)), static_cast<uint32_t>(std::max(panel.length, 0)));
        else
            info->clearSize();
    }
    if (panel.infoShown)
        info->showInfoFrame(utf8ToWide(panel.infoText), panel.infoColour);
    else
        info->hideInfoFrame();
    info->showAt(panel.anchor);
}

void updateUI(uint32_t ms) {
    guardedStep(QNL_HERE, [ms] {
        WindowManager* windows = WindowManager::getInstance();
        guardedStep(QNL_HERE, "printUILogs", [windows] {
            if (WindowLogs* logs = windows->getLogsWindow())
                logs->printUILogs();
        });
        guardedStep(QNL_HERE, "updateWorkersPopup", [windows, ms] { windows->updateWorkersPopup(ms); });
        guardedStep(QNL_HERE, "updateBuidlingsTypeIcons", [windows, ms] { windows->updateBuildingTypeIcons(ms); });
        const GameParams& params = GameConfig::getInstance()->params;
        const float nearRadius = params.getFloat("iconRadiusAlphaStart");
        const float farRadius = params.getFloat("iconRadiusAlphaEnd");
        guardedStep(QNL_HERE, "updateIconsPosW", [nearRadius, farRadius] {
            for (const auto& citizen : GameMap::getInstance()->getCitizens()) {
                const int mode = workersIconsMode;
                if (IconsObject* icons = citizen->getIcons())
                    icons->update(nearRadius, farRadius, mode, citizen->getWindowPos(), 0.0f);
            }
        });
        guardedStep(QNL_HERE, "updateIconsPosB", [nearRadius, farRadius] {
            for (const auto& building : GameMap::getInstance()->getBuildings()) {
                const int mode = buildingsIconsMode;
                IconsObject* icons = building->findIcons();
                if (!icons)
                    continue;
                const float height = building->getBuildingHeight();
                D3DXVECTOR3 anchor = building->getPos3D();
                anchor.y += height;
                icons->update(nearRadius, farRadius, mode, anchor, updateui::buildingIconsLift);
            }
        });
        guardedStep(QNL_HERE, "update UI", [windows, ms] {
            GUI::Manager* gui = GUI::Manager::getInstance();
            guardedStep(QNL_HERE, "update UI(WindowManager update)", [windows] { windows->update(); });
            guardedStep(QNL_HERE, "update UI(tool help)", [windows] { windows->showToolHelp(currentToolHelp()); });
            guardedStep(QNL_HERE, "update UI(placement panel)", [windows] { showPlacementPanel(*windows); });
            guardedStep(QNL_HERE, "update UI(building text)", [windows] { showBuildingText(*windows); });
            guardedStep(QNL_HERE, "update UI(GUI Update)", [gui] { gui->updateWindows(); });
            guardedStep(QNL_HERE, "update UI(GUI InjectTime)", [gui, ms] {
                if (gui->getRenderer())
                    gui->injectTimePulse(msToSeconds(ms));
            });
            guardedStep(QNL_HERE, "update UI(WindowManager updateInstructionWindows)",
                        [windows, ms] { windows->updateInstructionWindows(ms); });
        });
        guardedStep(QNL_HERE, "GameMap-UI", [ms] { GameMap::getInstance()->updateGUI(ms); });
    });
}

} // namespace QNL
