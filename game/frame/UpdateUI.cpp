#include "game/frame/UpdateUI.h"

#include "game/app/Brackenmoor.h"
#include "game/buildings/Building.h"
#include "game/citizens/Human.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/ui/WindowManager.h"
#include "game/world/IconsObject.h"

#include <engine/core/Guarded.h>
#include <engine/gui/GUIManager.h>

namespace QNL {

namespace updateui {

// A building's row lies this many pixels below a citizen's over the same point.
constexpr float buildingIconsLift = -40.0f;

} // namespace updateui

float uiSeconds(uint32_t ms) {
    return static_cast<float>(static_cast<double>(ms)) * 0.001f;
}

void updateUI(uint32_t ms) {
    guardedStep(QNL_HERE, [ms] {
        WindowManager* windows = WindowManager::getInstance();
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
                const float height = building->getIconHeight();
                D3DXVECTOR3 anchor = building->getPos3D();
                anchor.y += height;
                icons->update(nearRadius, farRadius, mode, anchor, updateui::buildingIconsLift);
            }
        });
        guardedStep(QNL_HERE, "update UI", [windows, ms] {
            GUI::Manager* gui = GUI::Manager::getInstance();
            guardedStep(QNL_HERE, "update UI(WindowManager update)", [windows] { windows->update(); });
            guardedStep(QNL_HERE, "update UI(GUI Update)", [gui] { gui->updateWindows(); });
            guardedStep(QNL_HERE, "update UI(GUI InjectTime)", [gui, ms] {
                if (gui->getRenderer())
                    gui->injectTimePulse(uiSeconds(ms));
            });
            guardedStep(QNL_HERE, "update UI(WindowManager updateInstructionWindows)",
                        [windows, ms] { windows->updateInstructionWindows(ms); });
        });
        guardedStep(QNL_HERE, "GameMap-UI", [ms] { GameMap::getInstance()->updateGUI(ms); });
    });
}

} // namespace QNL
