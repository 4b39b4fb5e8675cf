// The map and simulation singleton. (The least that the shell, the script host and the ability
// keys need: the lightning, the building list, the ability list, the icon objects to release
// and the map release; the map itself comes with the map core.)
#pragma once

#include "game/script/GameLuaObject.h"
#include "game/world/Lightning.h"

#include <engine/core/TheSingleton.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace QNL {

class Ability;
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

    // The ability at a position of the list; null past its end.
    Ability* getAbility(unsigned index) const;
    // The first ability that is not ready again after its use; null when all are ready.
    Ability* getActiveAbility() const;
    // Appends an ability (stand-in for the level's ability creation); null is ignored.
    void addAbility(std::unique_ptr<Ability> ability);
    void clearAbilities();

    // Hands the citizens' and buildings' icon objects over, then deletes them.
    void releaseObjectIcons();
    void deleteIconsObjects();
    // Empties the map and releases what it owns (the building list among it); deletes the
    // game script machine.
    void releaseMap();
    int releaseCount() const { return releases_; }

    // Stand-in for the landscape: its size in cells per side and its height map of
    // (size + 1)^2 vertex heights, row by row; size 0 means no landscape.
    void setLandscape(uint16_t size, std::vector<float> heights);
    bool hasLandscape() const { return landSize_ != 0; }
    uint16_t getLandSize() const { return landSize_; }
    // Bilinear height at (x, z); -10 outside the map.
    float getTerrainHeight(float x, float z) const;

private:
    Lightning lightning_;
    std::vector<std::shared_ptr<Building>> buildings_;
    std::vector<std::unique_ptr<Ability>> abilities_;
    int releases_ = 0;
    uint16_t landSize_ = 0;
    std::vector<float> heights_;
};

} // namespace QNL
