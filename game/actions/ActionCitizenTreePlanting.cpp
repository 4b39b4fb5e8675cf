#include "game/actions/ActionCitizenTreePlanting.h"

#include "game/actions/BuildingArea.h"
#include "game/app/Brackenmoor.h"
#include "game/app/WndFunc.h"
#include "game/citizens/Human.h"
#include "game/config/GameConfig.h"
#include "game/config/ConfigDifficult.h"
#include "game/config/GameParams.h"
#include "game/config/ResourceSourceConfig.h"
#include "game/input/CameraBase.h"
#include "game/input/CameraManager.h"
#include "game/map/GameMap.h"
#include "game/render/Landscape.h"
#include "game/script/LuaGlobalFuncs.h"
#include "game/terrain/BuildPlaceChecker.h"
#include "game/terrain/HeightMap.h"
#include "game/terrain/ResourceGridBase.h"
#include "game/ui/LandscapePick.h"
#include "game/ui/WindowManager.h"
#include "game/world/Ability.h"
#include "game/world/Game.h"
#include "game/world/GameResource.h"

#include <engine/core/RandomStream.h>
#include <engine/gui/GUIManager.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace QNL {

namespace treeplanting {
constexpr float hiddenHeight = -1000.0f;
constexpr float previewScale = 0.1f;
constexpr float rotationStep = 0.024543693f;
constexpr uint32_t treeClass = 1;
constexpr uint32_t bigGridClasses = 71;
constexpr uint32_t smallGridClasses = 40;
constexpr float waterDistance = 2.0f;

const ResGenCfgs& entries() {
    static const ResGenCfgs none;
    const ResGenCfgs* list = GameConfig::getInstance()->resGenCfgs;
    return list ? *list : none;
}

bool isTree(const ResourceSourceGenerationConfig& entry) {
    return GameConfig::getInstance()->getResourceSourceCfg(entry.name).resourceClass == treeClass;
}

float param(const char* name) {
    return GameConfig::getInstance()->params.getFloat(name);
}

// The largest radius of the resource kinds.
float largestRadius() {
    float most = 0.0f;
    if (const ResourceSourceCfgs* kinds = GameConfig::getInstance()->resourceSourceCfgs)
        for (const auto& kind : *kinds)
            most = std::max(most, kind.second.radius);
    return most;
}

// Every path cell of the 3 x 3 block around the point's cell that lies on the grid is free.
bool isFreeAround(const D3DXVECTOR2& point) {
    const int32_t cx = static_cast<int32_t>(point.x), cy = static_cast<int32_t>(point.y);
    const int32_t cells = static_cast<int32_t>(GameMap::getInstance()->getLandSize()) - 1;
    for (int32_t y = cy - 1; y <= cy + 1; ++y)
        for (int32_t x = cx - 1; x <= cx + 1; ++x)
            if (x >= 0 && y >= 0 && x < cells && y < cells && BuildPlaceChecker::cellTypeAt(x, y) != 1)
                return false;
    return true;
}

// A source of the grid's classes within the square lies closer than the minimum distance.
bool crowded(const ResourceGridBase* grid, uint32_t mask, const D3DXVECTOR2& p, float reach) {
    if (!grid)
        return false;
    const float r2 = ActionCitizenTreePlanting::minTreeDistance * ActionCitizenTreePlanting::minTreeDistance;
    struct Query {
        BuildingArea area;
        uint32_t mask;
        D3DXVECTOR2 p;
        float r2;
        bool near = false;
        void visit(GameResourceSource* source) {
            if ((source->getResourceClass() & mask) == 0)
                return;
            const D3DXVECTOR2 q = source->getPos();
            if ((q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y) < r2)
                near = true;
        }
    } query{BuildingArea(), mask, p, r2};
    query.area.rectX0 = p.x - reach;
    query.area.rectY0 = p.y - reach;
    query.area.rectX1 = p.x + reach;
    query.area.rectY1 = p.y + reach;
    grid->visitRect(query.area.rectX0, query.area.rectY0, query.area.rectX1, query.area.rectY1, query);
    return query.near;
}
} // namespace treeplanting

ActionCitizenTreePlanting::ActionCitizenTreePlanting(Ability* ability, float) : Action(16), ability(ability) {}

ActionCitizenTreePlanting::~ActionCitizenTreePlanting() {
    GUI::Manager::getInstance()->setCursorVisible(true);
    help.clear();
    removePreview();
    if (WindowManager::hasInstance())
        WindowManager::getInstance()->hideAimIcon();
}

void ActionCitizenTreePlanting::removePreview() {
    if (preview.isValid() && GameMap::hasInstance())
        GameMap::getInstance()->removeBrush(preview);
    preview = BrushHandle();
}

bool ActionCitizenTreePlanting::viewCentrePoint(D3DXVECTOR3& out) const {
    if (!GameMap::hasInstance() || viewWidth <= 0 || viewHeight <= 0)
        return false;
    return pickLandscapePoint(out, GameMap::getInstance()->getLandscape(), viewWidth / 2, viewHeight / 2);
}

void ActionCitizenTreePlanting::activate() {
    auto click = std::make_unique<ActionControllerAnyClick>();
    click->button = -1;
    setController(std::move(click));
    GUI::Manager::getInstance()->setCursorVisible(false);
    if (WindowManager::hasInstance())
        WindowManager::getInstance()->showAimIcon();
    selectNextTree(true);
    updateHelp();
}

float ActionCitizenTreePlanting::getRangeRadius() const {
    return treeplanting::param("actionPlantingRadius");
}

void ActionCitizenTreePlanting::getRangeCenter(float& x, float& z) const {
    // The first-person camera's place: the citizen's head.
    const CameraBase* camera = Game::instance().getCameraManager().getCamera();
    const D3DXVECTOR3 at = camera ? camera->getPos() : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    x = at.x;
    z = at.z;
}

void ActionCitizenTreePlanting::getRangeColor(float& r, float& g, float& b, float& a) const {
    r = 0.0f;
    g = 1.0f;
    b = 0.0f;
    a = 0.0f;
}

void ActionCitizenTreePlanting::selectNextTree(bool forward) {
    const ResGenCfgs& list = treeplanting::entries();
    const size_t n = list.size();
    if (!treeName.empty()) {
        size_t i = 0;
        while (i < n && list[i].name != treeName)
            ++i;
        if (i < n) {
            for (size_t step = 1; step <= n; ++step) {
                const size_t j = forward ? (i + step) % n : (i + n - step % n) % n;
                if (treeplanting::isTree(list[j])) {
                    treeName = list[j].name;
                    break;
                }
            }
        }
    } else {
        for (const ResourceSourceGenerationConfig& entry : list)
            if (treeplanting::isTree(entry)) {
                treeName = entry.name;
                break;
            }
    }
    updateTreePreview();
}

void ActionCitizenTreePlanting::updateTreePreview() {
    removePreview();
    if (treeName.empty() || !GameMap::hasInstance())
        return;
    const ResourceSourceConfig& kind = GameConfig::getInstance()->getResourceSourceCfg(treeName);
    if (kind.getPrefabCount() == 0)
        return;
    const EvolutionPrefab& stage = kind.getPrefab(kind.getPrefabCount() - 1);
    preview = GameMap::getInstance()->loadPrefab(stage.prefab, D3DXVECTOR3(0.0f, treeplanting::hiddenHeight, 0.0f),
                                                 false, 0.0f, treeplanting::previewScale * stage.scaleTo);
    if (!preview.isValid())
        return;
    // Under the scene's lock: a removal in the same block moves its last brush, maybe this one.
    std::lock_guard<std::mutex> lock(GameMap::getInstance()->getSceneMutex());
    preview.setMask(getDistanceLayerMask(preview.getModelSize()));
    preview.setInstanceParams(D3DXVECTOR4(1.0f, 1.0f, 1.0f, kind.autumnColor ? 1.0f : 0.0f));
}

void ActionCitizenTreePlanting::updateHelp() {
    help = {{"GameSkin1/ButtonHelp_left", "@help_action_tree_plant@", ""}};
    if (!treeName.empty())
        help.push_back({"GameSkin1/ButtonHelp_wheel", "@help_action_tree_change@", ""});
    help.push_back({"GameSkin1/ButtonHelp_right", "@help_action_cancel@", ""});
}

bool ActionCitizenTreePlanting::isInRange(const D3DXVECTOR2& point) const {
    const Human* citizen = Game::instance().getWorkerControlled();
    if (!citizen)
        return false;
    const D3DXVECTOR2 at = citizen->getPos();
    const float r = getRangeRadius();
    return (at.x - point.x) * (at.x - point.x) + (at.y - point.y) * (at.y - point.y) <= r * r;
}

bool ActionCitizenTreePlanting::canPlantAt(const D3DXVECTOR2& point) const {
    using namespace treeplanting;
    GameMap* map = GameMap::getInstance();
    if (!isFreeAround(point))
        return false;
    const float h = map->getHeightMap().getHeight(point.x, point.y);
    if (!(h > 0.0f) || map->isNearWater(waterDistance, point))
        return false;
    const ResGenCfgs& list = entries();
    const auto entry = std::find_if(list.begin(), list.end(),
                                    [&](const ResourceSourceGenerationConfig& e) { return e.name == treeName; });
    if (entry == list.end())
        return false;
    const float hMin = param("actionPlantingHeightMin"), hMax = param("actionPlantingHeightMax");
    const uint32_t tMin = GameConfig::getInstance()->params.getUint("actionPlantingHTiltMin");
    const uint32_t tMax = GameConfig::getInstance()->params.getUint("actionPlantingTiltMax");
    const Landscape* land = map->getLandscape();
    const uint32_t slope = land ? land->getSlope(point.x, point.y) : 0u;
    if (!(h > hMin && h < hMax) || slope < tMin || slope > tMax)
        return false;
    const ResourceSourceConfig& kind = GameConfig::getInstance()->getResourceSourceCfg(entry->name);
    if (!map->isResourcePlaceValid(point, kind, hMin, hMax, tMin, tMax, true, true, waterDistance))
        return false;
    const float reach = kind.radius + largestRadius();
    return !crowded(map->bigResourceGrid.get(), bigGridClasses, point, reach) &&
           !crowded(map->smallResourceGrid.get(), smallGridClasses, point, reach);
}

void ActionCitizenTreePlanting::update(uint32_t) {
    D3DXVECTOR3 p;
    if (!viewCentrePoint(p) || !Game::instance().getWorkerControlled() || !preview.isValid())
        return;
    const D3DXVECTOR2 at(p.x, p.z);
    D3DXMATRIX world = preview.getWorldMatrix();
    world._41 = p.x;
    world._42 = canPlantAt(at) && isInRange(at) ? p.y : treeplanting::hiddenHeight;
    world._43 = p.z;
    preview.setTransform(world);
}

bool ActionCitizenTreePlanting::process() {
    if (!controller || !controller->completed)
        return false;
    const int button = static_cast<ActionControllerAnyClick&>(*controller).button;
    const int plantButton = mouseRightHanded ? 0 : 1;
    bool planted = false;
    if (button == plantButton) {
        GameMap* map = GameMap::getInstance();
        Human* citizen = Game::instance().getWorkerControlled();
        D3DXVECTOR3 p;
        if (!map->getActiveAbility() && ability && citizen && viewCentrePoint(p)) {
            const D3DXVECTOR2 at(p.x, p.z);
            const D3DXVECTOR2 own = citizen->getPos();
            if (isInRange(at) && canPlantAt(at) &&
                ability->activate(D3DXVECTOR3(own.x, citizen->getHeight(), own.y))) {
                map->addNewResource(at, treeName, 0,
                                    static_cast<float>(randomNumber() & 255) * treeplanting::rotationStep);
                playSound2D("sounds/tree_set.ogg");
                planted = true;
            }
        }
    } else if (button == 1 - plantButton) {
        finished = true;
        return false;
    }
    auto click = std::make_unique<ActionControllerAnyClick>();
    click->button = -1;
    setController(std::move(click));
    return planted;
}

} // namespace QNL
