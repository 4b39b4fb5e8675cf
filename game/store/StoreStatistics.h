// The store's statistics and achievements, counted from the game events: the values live in
// the map (saved with the level, 0 on a new one) and every raise goes to the store platform.
//
// Threads: the event job's worker (onGameEvent, reading the map's lists as the other event
// handlers do); made on first use there or by the script function resetAllAchievements.
#pragma once

#include "game/frame/EventSystem.h"

#include <engine/core/TheSingleton.h>

#include <cstdint>
#include <string>
#include <vector>

namespace QNL {

// The eighteen statistic names; the index is the statistic's number.
const std::vector<std::string>& getStatisticNames();
// "00_achieve" for 0, "18_achieve" for 18.
std::string getAchievementName(int number);

class StoreStatistics : public TheSingleton<StoreStatistics> {
public:
    StoreStatistics();

    void onGameEvent(const GameEvent& event);
    // Raises the map's value at index to value when it is greater, and tells the store.
    void setStat(int index, int32_t value, bool storeNow);
    // Only while the store platform is initialised.
    void unlockAchievement(int number);

private:
    void raise(int index, int every);
    void recountBuildings(const std::string& name);
    void onWildAnimalKilled(const GameEvent& event);

    std::vector<std::string> names_;
};

} // namespace QNL
