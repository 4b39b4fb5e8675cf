// The map and simulation singleton. (The least that the shell and the script host need: the
// lightning, the building list, the icon objects to release and the map release; the map
// itself comes with the map core.)
#pragma once

#include "game/script/GameLuaObject.h"
#include "game/world/Lightning.h"

#include <engine/core/TheSingleton.h>

#include <memory>
#include <vector>

namespace QNL {

class Building;

class GameMap : public GameLuaObject, public TheSingleton<GameMap> {
public:
    GameMap();
    ~GameMap() override;
    using TheSingleton<GameMap>::getInstance;

    // The scripts count the settlement's stored resources again ("updateVillageResources").
    void updateVillageResurces();

    Lightning& getLightning() { return lightning_; }

    // The map's buildings in the order they were added (roads are not among them).
    const std::vector<std::shared_ptr<Building>>& getBuildings() const { return buildings_; }
    // Appends a building; null is ignored.
    void addBuilding(std::shared_ptr<Building> building);
    // Takes the building out of the list; the others keep their order.
    void removeBuilding(const Building* building);

    // Hands the citizens' and buildings' icon objects over, then deletes them.
    void releaseObjectIcons();
    void deleteIconsObjects();
    // Empties the map and releases what it owns (the building list among it); deletes the
    // game script machine.
    void releaseMap();
    int releaseCount() const { return releases_; }

private:
    Lightning lightning_;
    std::vector<std::shared_ptr<Building>> buildings_;
    int releases_ = 0;
};

} // namespace QNL
