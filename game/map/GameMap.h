// The map and simulation singleton. (The least that the shell, the script host and the world
// objects need: the lightning, the building list, the icon objects to release, resource brush
// placement, the abilities with their save node, and the map release; the map itself comes
// with the map core.)
#pragma once

#include "game/script/GameLuaObject.h"
#include "game/world/Lightning.h"

#include <engine/core/TheSingleton.h>
#include <engine/scene/BrushHandle.h>
#include <engine/scene/SceneBlocks.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace QNL {

class AbilityScript;
class Building;
class GameResourceSource;
class Human;
class IconsObject;

// A brush's world matrix: the yaw about the vertical axis, times a uniform scaling, times the
// translation (row vectors).
D3DXMATRIX makeBrushTransform(float yaw, float scale, const D3DXVECTOR3& position);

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
    // The map deletes the icon objects handed to it together.
    void addIconsObject(IconsObject* icons);
    void deleteIconsObjects();

    // Places a prefab as a scene brush at (x, height, y): a random whole number of degrees
    // with randomTurn, else turn in radians; uniform scale. An empty name gives an invalid
    // handle. (Stand-in: one scene block; a model's size is 1 unless set in prefabModelSizes.)
    BrushHandle loadPrefab(const std::wstring& name, const D3DXVECTOR3& position, bool randomTurn, float turn,
                           float scale);
    void removeBrush(const BrushHandle& handle);
    // Takes a dying source's instance out of the scene with the yaw of its fall. (Stand-in:
    // removes its brush and records the source's id and yaw in removedResources.)
    void removeResourceInstance(GameResourceSource* source, bool flag1, bool flag2, float yaw);
    SceneBlocks& getResourceBlocks() { return resourceBlocks_; }
    std::map<std::wstring, float> prefabModelSizes;
    std::vector<std::pair<ObjectUID, float>> removedResources;

    // One ability per configured record, in the configuration's order.
    void createAbilities();
    // The ability in progress (not ready), or null.
    AbilityScript* getActiveAbility() const;
    // The ability at a position of the list; null past its end.
    AbilityScript* getAbility(unsigned index) const;
    // Appends an ability made elsewhere; null is ignored.
    void addAbility(std::unique_ptr<AbilityScript> ability);
    void clearAbilities();
    const std::vector<std::unique_ptr<AbilityScript>>& getAbilities() const { return abilities_; }
    AbilityScript* findAbility(const std::string& name) const;
    // The update slice's time step for every ability.
    void updateAbilities(uint32_t dt);
    // Calls the map script's method functionName with the worker (nil when none), the target,
    // the radius and the ability.
    void useAbility(const std::string& functionName, Human* worker, const D3DXVECTOR3& target, float radius,
                    AbilityScript* ability);
    // The node "abilities" with one "a" (n, t, s) per ability.
    void saveAbilities(pugi::xml_node& level) const;
    // Restores state and elapsed time of every saved ability found by name, without callbacks.
    void loadAbilities(const pugi::xml_node& level);

    // The level document's parts kept so far: "master_uid" on the level node and the
    // abilities. (Stand-in for the level writer.)
    void getLevelData(pugi::xml_node& level) const;
    // Reads them back in the load's order: registration on, the id counter from
    // "master_uid" (16,777,216 when missing), the abilities, then the resolution pass of
    // duplicate ids. (Stand-in for the level reader.)
    void loadLevel(const pugi::xml_node& level);
    // Empties the map and releases what it owns (the building list, the abilities, the icon
    // objects among it), starts the object ids again from 1 and deletes the game script
    // machine.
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
    SceneBlocks resourceBlocks_;
    std::vector<std::unique_ptr<AbilityScript>> abilities_;
    std::vector<IconsObject*> iconsObjects_;
    std::vector<std::shared_ptr<Building>> buildings_;
    int releases_ = 0;
    uint16_t landSize_ = 0;
    std::vector<float> heights_;
};

} // namespace QNL
