// Each slice: one source of the removal queue goes to the available labourer with the shortest
// walk to it, through the citizen's script "mineSource". A source nobody takes goes back to the
// queue (see perform); one that nobody can reach is felled where it blocks a building or road.
#pragma once

#include "game/map/GameMapTask.h"
#include "game/world/BaseObject.h"

namespace QNL {

class GameResourceSource;

class MineResourceTask : public GameMapTask {
public:
    MineResourceTask() : GameMapTask(L"MineResourceTask") { searchShortestFirst(); }

    // Pops the next source and collects its candidates; a source without any goes back to the
    // head of the queue.
    void start() override;
    // Hands the source to the first candidate still free, shortest path first.
    void perform() override;
    std::string getName() const override { return "MineResourceTask"; }

    // Ranks the qualifying labourers by their straight-line distance to the source and requests
    // paths for the nearest; true (and the source kept as the task's item) when any was made.
    bool initTask(const GameResourceSource& source);

    ObjectUID getResourceUid() const { return resourceUid; }

private:
    // Drops the source when a building's or road's cleaning area holds it; false when none does.
    static bool clearFromBuildingArea(GameResourceSource& source);

    ObjectUID resourceUid = 0;
};

} // namespace QNL
