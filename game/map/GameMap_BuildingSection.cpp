// The level document's building section: one "b" element per building and road, written by
// the building itself, and the passes of the load that rebuild them.
#include "game/map/GameMap.h"

#include "game/buildings/Building.h"
#include "game/buildings/TerramorphingCell.h"
#include "game/config/BuildingConfig.h"
#include "game/config/GameConfig.h"
#include "game/map/LevelSectionChecks.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <utility>
#include <vector>

namespace QNL {

namespace buildingsection {

using namespace levelchecks;

const char* const buildingSectionKey = "buildings";
// Degrees to radians as the older rotation index is converted.
constexpr float savedRotationRadiansPerDegree = 0.017453292f;
constexpr const char* stoneRoadName = "Stone_road";

// The angle of the older rotation index, a quarter turn per step (a negative index counts
// back from a full turn).
float quarterTurnAngle(int32_t an) {
    const int32_t turns = ((an % 4) + 4) % 4;
    return static_cast<float>(90 * turns) * savedRotationRadiansPerDegree;
}

struct SavedFootprint {
    int32_t width = 0;
    int32_t length = 0;
    float angle = 0.0f;
};

// Size and angle from "wd", "ld" and "ang" when both sizes are there, else from the older
// "w", "l" and "an", whose odd steps swap the sides of a kind without a fixed size (config
// null: always). Pass 2 places every area unturned.
SavedFootprint readFootprint(const pugi::xml_node& b, const BuildingConfig* config, bool turned) {
    SavedFootprint footprint;
    if (b.attribute("wd") && b.attribute("ld")) {
        footprint.width = b.attribute("wd").as_int(0);
        footprint.length = b.attribute("ld").as_int(0);
        if (turned)
            footprint.angle = b.attribute("ang").as_float(0.0f);
        return footprint;
    }
    footprint.width = b.attribute("w").as_int(0);
    footprint.length = b.attribute("l").as_int(0);
    const int32_t an = b.attribute("an").as_int(0);
    if (turned)
        footprint.angle = quarterTurnAngle(an);
    const bool fixedSize = config && config->width != 0 && config->length != 0;
    if (an % 2 != 0 && !fixedSize)
        std::swap(footprint.width, footprint.length);
    return footprint;
}

// The centre of a saved footprint: "x", "y" of "gO" as it stands when "pf" is 1, else the
// map's conversion of the cell there. False for a footprint that leaves the land (or a
// position that is no number).
bool readCentre(const GameMap& map, const pugi::xml_node& b, const BuildingConfig* config,
                const SavedFootprint& footprint, uint32_t landSize, D3DXVECTOR2& centre) {
    const pugi::xml_node object = b.child("gO");
    if (b.attribute("pf").as_int(0) != 1)
        return map.buildingPositionFromCell(centre, config, object.attribute("x").as_int(0),
                                            object.attribute("y").as_int(0), footprint.angle, footprint.width,
                                            footprint.length);
    const bool quarterTurned = std::fmod(std::fabs(footprint.angle) + 0.7853982f, 3.1415927f) > 1.5707964f;
    const float extentX = static_cast<float>(quarterTurned ? footprint.length : footprint.width);
    const float extentY = static_cast<float>(quarterTurned ? footprint.width : footprint.length);
    centre = D3DXVECTOR2(object.attribute("x").as_float(0.0f), object.attribute("y").as_float(0.0f));
    return isOnLand(centre.x - extentX * 0.5f, centre.y - extentY * 0.5f, landSize) &&
           isOnLand(centre.x + extentX * 0.5f, centre.y + extentY * 0.5f, landSize);
}

// A "b" whose place is off the land or no number: left out, with its line.
void leaveOutOffLand(const pugi::xml_node& b, const char* what) {
    const pugi::xml_node object = b.child("gO");
    QLOG(2) << "WARNING! " << what << " [" << b.attribute("n").as_string("") << "] u ["
            << object.attribute("u").as_string("") << "] at (" << object.attribute("x").as_string("") << ", "
            << object.attribute("y").as_string("") << ") is off the land: left out";
}

// The configuration of a known, non-empty kind; null otherwise.
const BuildingConfig* knownKind(const std::string& name) {
    GameConfig* config = GameConfig::getInstance();
    return !name.empty() && config->hasBuildingCfg(name) ? &config->getBuildingCfg(name) : nullptr;
}

// A "b" the loader cannot take: logged, and the load fails.
bool refuseEntry(const pugi::xml_node& b, const std::string& name, const char* why) {
    QLOG(3) << "ERROR! Can't load building [" << name << "] u [" << b.child("gO").attribute("u").as_string("")
            << "]: " << why;
    return false;
}

} // namespace buildingsection

using namespace buildingsection;

void GameMap::saveBuildings(pugi::xml_node& level) const {
    pugi::xml_node section = level.append_child(buildingSectionKey);
    for (const auto* list : {&buildings_, &roads_})
        for (const std::shared_ptr<Building>& building : *list) {
            pugi::xml_node b = section.append_child("b");
            building->save(b);
        }
}

bool GameMap::loadBuildings(const pugi::xml_node& level, LevelLoadProgress* loading, uint32_t version) {
    QLOG(0) << "START LOAD BLDS, thread: no";
    const pugi::xml_node section = level.child(buildingSectionKey);
    if (!section)
        return true;
    bool loaded = true;
    guardedStep(QNL_HERE, "loadBuildings", [&] {
        // Pass 1: buildings.
        for (const pugi::xml_node b : section.children("b")) {
            const std::string name = b.attribute("n").as_string("");
            const BuildingConfig* config = knownKind(name);
            if (!config && !name.empty()) {
                QLOG(2) << "WARNING! unknown building [" << name << "] u [" << b.child("gO").attribute("u").as_string("")
                        << "] left out";
            }
            if (!config || config->type == Road) {
                addProgress(loading, 1);
                continue;
            }
            if (!isReadableUid(b.child("gO"), "u")) {
                loaded = refuseEntry(b, name, "bad id");
                return;
            }
            const ObjectUID uid = readObjectUID(b.child("gO"), "u");
            const SavedFootprint footprint = readFootprint(b, config, true);
            if (footprint.width <= 0 || footprint.length <= 0) {
                loaded = refuseEntry(b, name, "no size");
                return;
            }
            // An angle that is no number would turn the footprint into a rectangle without bounds.
            if (!std::isfinite(footprint.angle)) {
                loaded = refuseEntry(b, name, "bad angle");
                return;
            }
            D3DXVECTOR2 centre;
            if (!readCentre(*this, b, config, footprint, landSize_, centre)) {
                leaveOutOffLand(b, "building");
                continue;
            }
            createBuilding(name, centre, footprint.angle, footprint.width, footprint.length, uid, nullptr, &b, version);
            addProgress(loading, 1);
        }
        // Pass 2: terramorphing areas, unturned.
        const std::vector<TerramorphingCell> noCells;
        for (const pugi::xml_node b : section.children("b")) {
            if (*b.attribute("n").as_string("") != '\0') {
                addProgress(loading, 1);
                continue;
            }
            if (!isReadableUid(b.child("gO"), "u")) {
                loaded = refuseEntry(b, std::string(), "bad id");
                return;
            }
            const ObjectUID uid = readObjectUID(b.child("gO"), "u");
            const SavedFootprint footprint = readFootprint(b, nullptr, false);
            if (footprint.width <= 0 || footprint.length <= 0) {
                loaded = refuseEntry(b, std::string(), "no size");
                return;
            }
            D3DXVECTOR2 centre;
            if (!readCentre(*this, b, nullptr, footprint, landSize_, centre)) {
                leaveOutOffLand(b, "terramorphing area");
                continue;
            }
            createTerramorphingArea(centre, footprint.width, footprint.length, noCells, uid, &b, version);
            addProgress(loading, 1);
        }
        // Pass 3: roads, each on a free cell of the path grid.
        for (const pugi::xml_node b : section.children("b")) {
            const std::string name = b.attribute("n").as_string("");
            const BuildingConfig* config = knownKind(name);
            if (!config || config->type != Road) {
                addProgress(loading, 1);
                continue;
            }
            const pugi::xml_node object = b.child("gO");
            const D3DXVECTOR2 position(object.attribute("x").as_float(0.0f), object.attribute("y").as_float(0.0f));
            if (!isReadableUid(object, "u")) {
                loaded = refuseEntry(b, name, "bad id");
                return;
            }
            std::vector<D3DXVECTOR2> way;
            if (!isOnLand(position.x, position.y, landSize_) || !findGridPath(position, position, way)) {
                addProgress(loading, 1);
                continue;
            }
            if (!isRoadCellFree(static_cast<int32_t>(position.x), static_cast<int32_t>(position.y),
                                name == stoneRoadName))
                continue;
            const float angle =
                b.attribute("ang") ? b.attribute("ang").as_float(0.0f) : quarterTurnAngle(b.attribute("an").as_int(0));
            if (!std::isfinite(angle)) {
                loaded = refuseEntry(b, name, "bad angle");
                return;
            }
            createBuilding(name, position, angle, b.attribute("w").as_int(0), b.attribute("l").as_int(0),
                           readObjectUID(object, "u"), nullptr, &b, version);
            addProgress(loading, 1);
        }
    });
    return loaded;
}

void GameMap::refreshLoadedBuildings(const pugi::xml_node& level, LevelLoadProgress* loading) {
    guardedStep(QNL_HERE, "GameMap::loadLevel(bld upd)", [&] {
        for (const pugi::xml_node b : level.child(buildingSectionKey).children("b")) {
            addProgress(loading, 1);
            if (!isReadableUid(b.child("gO"), "u"))
                continue;
            // A saved building shows the prefab its state gives without a model rebuild.
            if (const std::shared_ptr<Building> building = findBuilding(readObjectUID(b.child("gO"), "u"))) {
                building->callAnimationFunc();
                building->callOnTimeout(0);
                building->refreshPrefab();
            }
        }
    });
}

void GameMap::updatePathfinderOnLoad(LevelLoadProgress* loading) {
    guardedStep(QNL_HERE, "GameMap::loadLevel(pathfindingA update)", [&] {
        if (pathfinder_)
            pathfinder_->update();
    });
    addProgress(loading, 300);
}

} // namespace QNL
