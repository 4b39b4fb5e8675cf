#include "game/actions/ActionBuilding.h"

#include "game/actions/ActionRoad.h"
#include "game/actions/ActionUtils.h"
#include "game/actions/BuildingPlaceCheck.h"
#include "game/buildings/Building.h"
#include "game/buildings/TerramorphingCell.h"
#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"
#include "game/map/GameMap.h"
#include "game/render/Landscape.h"
#include "game/render/WorldRenderer.h"
#include "game/script/ShareToScripts.h"
#include "game/terrain/BuildPlaceChecker.h"
#include "game/terrain/MedianBuildingAreaFilterTransform.h"
#include "game/terrain/MedianBuildingAreaFilterTransformEx.h"
#include "game/ui/HotkeyTable.h"
#include "game/ui/WindowLogs.h"
#include "game/ui/WindowManager.h"
#include "game/ui/WindowMiniMap.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>
#include <engine/gui/GUIManager.h>

#include <algorithm>
#include <cmath>

namespace QNL {

namespace actionbuilding {
constexpr float noPosition = -1000.0f;
constexpr float samePosition = 0.0001f;
constexpr float fullTurn = 6.2831855f;
constexpr float quarterTurn = 1.5707964f;
constexpr float quartersPerRadian = 0.63661975f;
constexpr uint32_t rotateHoldMs = 300;
constexpr float turnPerMs = 0.002f;
constexpr float degreesToRadians = 0.017453292f;
constexpr float gridMargin = 7.0f;
constexpr float panelLift = 3.0f;
constexpr size_t rotateKey = 0;
constexpr size_t gridKey = 1;
constexpr uint32_t logKindInfo = 1;

int32_t filterRadius(const BuildingConfig& config) {
    const int32_t larger = static_cast<int32_t>(std::max(config.width, config.length)) / 2;
    return std::clamp(larger, 2, 5);
}

BuildPlaceChecker::BuildingAreaPlace checkerFor(const BuildingConfig& config) {
    BuildPlaceChecker::BuildingAreaPlace checker(config);
    checker.cosAngleMax = std::cos(static_cast<float>(config.anglePlaceMax) * degreesToRadians);
    return checker;
}

// Odd extents centre on a cell, even ones on a cell corner.
float snapAxis(float value, float extent) {
    const uint32_t cells = static_cast<uint32_t>(extent + 0.0001f);
    if (cells % 2 == 1)
        return std::trunc(value) + 0.5f;
    return std::floor(value + 0.5f);
}

bool guiRuns() {
    return WindowManager::hasInstance();
}

// The user map the minimap tints its picture with ("" for none).
void showUserMap(const std::string& name) {
    if (!guiRuns())
        return;
    if (WindowMiniMap* miniMap = WindowManager::getInstance()->getMiniMapWindow())
        miniMap->setUserMap(name);
}
} // namespace actionbuilding

std::vector<std::string> splitBuildingNames(const std::string& names) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < names.size()) {
        const size_t comma = names.find(',', start);
        const size_t end = comma == std::string::npos ? names.size() : comma;
        out.push_back(names.substr(start, end - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return out;
}

ActionBuilding::ActionBuilding(const std::string& names) : Action(1), buildingNames(splitBuildingNames(names)) {}

ActionBuilding::~ActionBuilding() {
    clearPreview();
    if (actionbuilding::guiRuns())
        GUI::Manager::getInstance()->resetCursor();
}

bool ActionBuilding::isHotkeyHeld(size_t index) const {
    const std::vector<Hotkey>& keys = HotkeyTable::getInstance()->current;
    return index < keys.size() && keys[index].isPressed();
}

bool ActionBuilding::pickGround(const ActionController& c, D3DXVECTOR2& out) const {
    return ActionController::pickPoint(c.cursorX, c.cursorY, out);
}

void ActionBuilding::pickBuilding() {
    // One name needs no draw (and leaves the random sequence alone).
    buildingName = buildingNames.size() == 1 ? buildingNames.front() : getRandomElement(buildingNames);
    config = &GameConfig::getInstance()->getBuildingCfg(buildingName);
    panel.terrainWork = 0;
    card = ToolCard{true, GameConfig::getInstance()->getBuildingVisibleName(buildingName), config->getDescription(),
                    config, config->workersMax};
}

void ActionBuilding::clearPreview() {
    ActionUtils::clearOverlay(overlayName);
    placeOverlay.clear();
    panel.shown = false;
    previewBuilding.reset();
    actionbuilding::showUserMap(std::string());
    ActionUtils::clearGrid();
    gridOverlay.clear();
}

void ActionBuilding::installController() {
    auto next = std::make_unique<ActionControllerPoint>(1);
    keepCursor(controller.get(), *next);
    next->onPreview = [this](ActionController& c) { updatePreview(c); };
    setController(std::move(next));
}

void ActionBuilding::activate() {
    pickBuilding();
    installController();
    {
        const std::vector<Hotkey>& keys = HotkeyTable::getInstance()->current;
        help = {{"GameSkin1/ButtonHelp_left", "@help_action_bld@", ""},
                {"GameSkin1/ButtonHelp_n", "@help_action_rotate@", keys[0].text},
                {"GameSkin1/ButtonHelp_right", "@help_action_cancel@", ""}};
        if (!config || !config->buildCellsOrientation)
            help.push_back({"GameSkin1/ButtonHelp_n", "@help_action_grid@", keys[1].text});
    }
    // The kind's user map is shown over the terrain and on the minimap.
    if (config && !config->mapName.empty() && GameMap::hasInstance()) {
        GameMap* map = GameMap::getInstance();
        if (const std::vector<uint8_t>* grid = map->getUserMap(config->mapName))
            updateHeatMapTexture(*grid, map->getLandSize());
    }
    actionbuilding::showUserMap(config ? config->mapName : std::string());
    if (actionbuilding::guiRuns())
        GUI::Manager::getInstance()->setCursor(GameConfig::getInstance()->getCursorIcon("Building"));
}

void ActionBuilding::snapPosition(float& x, float& z) const {
    if (!config || !(config->buildCellsOrientation || isHotkeyHeld(actionbuilding::gridKey)))
        return;
    const BuildingArea area = BuildingArea::oriented(D3DXVECTOR2(x, z), static_cast<float>(config->width),
                                                     static_cast<float>(config->length), angle);
    const D3DXVECTOR2 low = area.getPtMin(), high = area.getPtMax();
    x = actionbuilding::snapAxis(x, high.x - low.x);
    z = actionbuilding::snapAxis(z, high.y - low.y);
}

void ActionBuilding::turnTo(float next) {
    angle = next;
    clearPreview();
    lastX = lastZ = actionbuilding::noPosition;
    if (controller)
        updatePreview(*controller);
}

void ActionBuilding::update(uint32_t ms) {
    using namespace actionbuilding;
    if (isHotkeyHeld(rotateKey)) {
        if (config && !config->buildCellsOrientation) {
            rotateKeyTime = std::min(rotateKeyTime + ms, rotateHoldMs);
            if (rotateKeyTime >= rotateHoldMs)
                turnTo(angle + static_cast<float>(ms) * turnPerMs);
        }
    } else {
        if (rotateKeyTime >= 1 && rotateKeyTime < rotateHoldMs)
            turnTo((std::trunc(angle * quartersPerRadian) + 1.0f) * quarterTurn);
        rotateKeyTime = 0;
    }
    if (angle >= fullTurn)
        angle -= fullTurn;
}

std::unique_ptr<HeighTransform> ActionBuilding::levelling(const BuildingArea& area, int32_t verdict, float x,
                                                          float z, int32_t& levelledVerdict) const {
    levelledVerdict = verdict;
    if (verdict == buildingplace::placeOk || config->terrainAutoaligmentDisabled)
        return nullptr;
    std::unique_ptr<HeighTransform> transform =
        std::make_unique<MedianBuildingAreaFilterTransform>(area, actionbuilding::filterRadius(*config));
    levelledVerdict =
        checkBuildingAreaPlace(*config, area, angle, x, z, transform.get(), actionbuilding::checkerFor(*config));
    if (levelledVerdict != buildingplace::placeOk)
        transform.reset();
    return transform;
}

bool ActionBuilding::process() {
    if (!gestureCompleted())
        return false;
    // The picked world point, not its cell: the building goes where the preview showed it.
    const D3DXVECTOR2 picked = controller->getWorldPoint(0);
    float x = picked.x, z = picked.y;
    snapPosition(x, z);
    bool created = false;
    BuildingArea area;
    GameMap* map = GameMap::getInstance();
    if (config && map->isBuildingAreaInMap(D3DXVECTOR2(x, z), config, angle, 0, 0, &area)) {
        int32_t verdict =
            checkBuildingAreaPlace(*config, area, angle, x, z, nullptr, actionbuilding::checkerFor(*config));
        std::unique_ptr<HeighTransform> transform = levelling(area, verdict, x, z, verdict);
        if (verdict == buildingplace::placeOk) {
            const std::vector<float> offsets = map->luaCall("getTerraOffset", config->name).toFloatArray();
            if (!offsets.empty())
                transform = std::make_unique<MedianBuildingAreaFilterTransformEx>(
                    area, actionbuilding::filterRadius(*config), angle, offsets);
            std::vector<TerramorphingCell> cells;
            if (transform)
                calcTerramorphingWorkArea(area, transform.get(), &cells);
            const std::shared_ptr<Building> building =
                map->createBuilding(buildingName, D3DXVECTOR2(x, z), angle, 0, 0, 0, &cells);
            created = true;
            if (building) {
                map->emitBuildDust(static_cast<float>(building->getWidthDefault()),
                                   static_cast<float>(building->getLengthDefault()), angle, x, z);
                logPlacement(*building);
            }
            pickBuilding();
        }
    }
    lastX = lastZ = actionbuilding::noPosition;
    installController();
    return created;
}

void ActionBuilding::logPlacement(const Building& building) {
    WindowLogs* logs = WindowLogs::getInstance();
    if (!logs)
        return;
    const std::string text = localize(GameConfig::getInstance()->getBuildingVisibleName(buildingName)) +
                             localize("@log_new_bld@");
    const D3DXVECTOR2 at = building.getPos();
    logs->addLog(wideToUtf16(utf8ToWide(text)), static_cast<int>(actionbuilding::logKindInfo), 0, &at, 0);
}

void ActionBuilding::updatePreview(ActionController& c) {
    guardedStep(QNL_HERE, "ActionBuilding.updatePreview", [&] {
        if (c.cancelled || c.completed || !config)
            return;
        D3DXVECTOR2 cursor;
        bool overLand = false;
        guardedStep(QNL_HERE, "ActionBuilding.updatePreview(getActualPos)",
                    [&] { overLand = pickGround(c, cursor); });
        if (!overLand)
            return;
        float x = cursor.x, z = cursor.y;
        snapPosition(x, z);
        BuildingArea area;
        bool inMap = false;
        guardedStep(QNL_HERE, "ActionBuilding.updatePreview(checkBuildingArea)", [&] {
            inMap = GameMap::getInstance()->isBuildingAreaInMap(D3DXVECTOR2(x, z), config, angle, 0, 0, &area);
            if (!inMap)
                return;
            panel.sizeText = std::to_string(config->width) + " x " + std::to_string(config->length);
            if (std::fabs(lastX - x) <= actionbuilding::samePosition &&
                std::fabs(lastZ - z) <= actionbuilding::samePosition)
                return;
            lastX = x;
            lastZ = z;
            rebuildPreview(area, x, z);
        });
        if (!inMap)
            area = BuildingArea::oriented(D3DXVECTOR2(x, z), static_cast<float>(config->width),
                                          static_cast<float>(config->length), angle);
        guardedStep(QNL_HERE, "ActionBuilding.updatePreview(drawGrid)", [&] {
            const D3DXVECTOR2 low = area.getPtMin(), high = area.getPtMax();
            const D3DXVECTOR2 from(low.x - actionbuilding::gridMargin, low.y - actionbuilding::gridMargin);
            const D3DXVECTOR2 to(high.x + actionbuilding::gridMargin, high.y + actionbuilding::gridMargin);
            gridOverlay.clear();
            ActionUtils::collectGrid(gridOverlay, from, to, false);
            ActionUtils::showOverlay(ActionUtils::gridOverlayName, gridOverlay);
        });
        guardedStep(QNL_HERE, "ActionBuilding.updatePreview(updatePosition)", [&] { placePanel(x, z); });
    });
}

void ActionBuilding::rebuildPreview(const BuildingArea& area, float x, float z) {
    ++previewRebuilds;
    const BuildPlaceChecker::BuildingAreaPlace checker = actionbuilding::checkerFor(*config);
    int32_t verdict = buildingplace::placeOk;
    guardedStep(QNL_HERE, "ActionBuilding.updatePreview(checkBuildingAreaPlace1)",
                [&] { verdict = checkBuildingAreaPlace(*config, area, angle, x, z, nullptr, checker); });
    std::unique_ptr<HeighTransform> transform;
    guardedStep(QNL_HERE, "ActionBuilding.updatePreview(checkBuildingAreaPlace2)", [&] {
        int32_t levelled = verdict;
        transform = levelling(area, verdict, x, z, levelled);
    });
    std::vector<OverlayVertex> vertices;
    guardedStep(QNL_HERE, "ActionBuilding.updatePreview(fillBuildingAreaOverlay)", [&] {
        verdict = fillBuildingAreaOverlay(vertices, *config, area, x, z, angle, checker, transform.get());
    });
    previewBuilding.reset();
    guardedStep(QNL_HERE, "ActionBuilding.updatePreview(newBuilding)", [&] {
        previewBuilding = GameMap::getInstance()->newBuilding(buildingName, D3DXVECTOR2(x, z), angle,
                                                              static_cast<int32_t>(config->width),
                                                              static_cast<int32_t>(config->length), 0);
        if (!previewBuilding)
            QLOG_STOP << "Can't create new building " << buildingName;
    });
    uint32_t work = 0;
    guardedStep(QNL_HERE, "ActionBuilding.updatePreview(bld terramorphing)", [&] {
        if (!transform)
            return;
        std::vector<TerramorphingCell> cells;
        work = calcTerramorphingWorkArea(area, transform.get(), &cells);
        if (!cells.empty())
            previewBuilding->setTerramorphing(&cells);
    });
    Building& preview = *previewBuilding;
    guardedStep(QNL_HERE, "ActionBuilding.updatePreview(bld init)", [&] { preview.setCurrentState(BUILDING_BUILT); });
    guardedStep(QNL_HERE, "ActionBuilding.updatePreview(bld setBuildTime)",
                [&] { preview.setBuildTime(preview.getBuildTimeMax()); });
    guardedStep(QNL_HERE, "ActionBuilding.updatePreview(bld setPos)", [&] { preview.setPos(x, z); });
    guardedStep(QNL_HERE, "ActionBuilding.updatePreview(bld initBuilding)", [&] { preview.initBuilding(); });
    guardedStep(QNL_HERE, "ActionBuilding.updatePreview(bld updateModel)", [&] { preview.updateModel(); });
    guardedStep(QNL_HERE, "ActionBuilding.updatePreview(bld cleanupLights)", [&] { preview.cleanupLights(); });
    guardedStep(QNL_HERE, "ActionBuilding.updatePreview(bld preRender)", [&] { preview.preRender(); });
    guardedStep(QNL_HERE, "ActionBuilding.updatePreview(prerender bld)", [&] {
        panel.shown = true;
        panel.terrainWork = work;
        transform.reset();
    });
    guardedStep(QNL_HERE, "ActionBuilding.updatePreview(info)", [&] { showInfoLine(verdict); });
    guardedStep(QNL_HERE, "ActionBuilding.updatePreview(setOverlay)", [&] {
        placeOverlay = std::move(vertices);
        ActionUtils::showOverlay(overlayName, placeOverlay);
    });
}

void ActionBuilding::showInfoLine(int32_t verdict) {
    if (verdict != buildingplace::placeOk) {
        panel.infoShown = true;
        panel.infoText = badPlaceText;
        panel.infoColour = badPlaceColour;
        return;
    }
    panel.infoShown = false;
    const int32_t kind = config->extractDepositType;
    if ((kind != EXTRACT_ORE && kind != EXTRACT_STONE && kind != EXTRACT_CLAY) || !previewBuilding)
        return;
    const Landscape* land = GameMap::getInstance()->getLandscape();
    const BuildingArea& own = previewBuilding->area;
    uint32_t sum = 0;
    for (int32_t y = own.y0; y <= own.y1; ++y)
        for (int32_t x = own.x0; x <= own.x1; ++x) {
            if (!land || x < 0 || y < 0 || !own.containCell(x, y))
                continue;
            const uint32_t ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y);
            sum += kind == EXTRACT_ORE     ? land->getOreDeposit(ux, uy)
                   : kind == EXTRACT_STONE ? land->getStoneDeposit(ux, uy)
                                           : land->getClayDeposit(ux, uy);
        }
    const char* label = kind == EXTRACT_ORE ? "@resore@" : kind == EXTRACT_STONE ? "@resstone@" : "@resclay@";
    panel.infoShown = true;
    panel.infoText = std::string(label) + ": " + std::to_string(sum);
    panel.infoColour = depositColour;
}

void ActionBuilding::placePanel(float x, float z) {
    if (previewBuilding) {
        const D3DXVECTOR3 at = previewBuilding->getPos3D();
        panel.anchor = D3DXVECTOR3(x, at.y + actionbuilding::panelLift, z);
        return;
    }
    const Landscape* land = GameMap::getInstance()->getLandscape();
    panel.anchor = D3DXVECTOR3(x, (land ? land->getHeight(x, z) : 0.0f) + actionbuilding::panelLift, z);
}

} // namespace QNL
