// The map and simulation singleton. (The least that the shell and the script host need: the
// lightning, the icon objects to release and the map release; the map itself comes with the
// map core.)
#pragma once

#include "GameLuaObject.h"
#include "Lightning.h"

#include <engine/TheSingleton.h>

namespace QNL {

class GameMap : public GameLuaObject, public TheSingleton<GameMap> {
public:
    GameMap();
    ~GameMap() override;
    using TheSingleton<GameMap>::getInstance;

    // The scripts count the settlement's stored resources again ("updateVillageResources").
    void updateVillageResurces();

    Lightning& getLightning() { return lightning_; }

    // Hands the citizens' and buildings' icon objects over, then deletes them.
    void releaseObjectIcons();
    void deleteIconsObjects();
    // Empties the map and releases what it owns; deletes the game script machine.
    void releaseMap();
    int releaseCount() const { return releases_; }

private:
    Lightning lightning_;
    int releases_ = 0;
};

} // namespace QNL
