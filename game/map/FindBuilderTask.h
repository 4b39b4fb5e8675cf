// Each slice: the first queued construction site with a free worker place gets its builders,
// nearest walk first: citizens with the work role "builder" and no work house, and for roads
// and terraforming areas also citizens without a role or work house. Sites being cleared send
// them to the first obstacle, sites at their carrying stage to the door, the others to free
// "Build_" pivots.
#pragma once

#include "game/map/GameMapTask.h"

#include <plat/d3dx.h>

#include <cstdint>

namespace QNL {

class Building;

class FindBuilderTask : public GameMapTask {
public:
    FindBuilderTask() : GameMapTask(L"FindBuilderTask") {}

    void start() override;
    void perform() override;
    std::string getName() const override { return "FindBuilderTask"; }

    // Where the builders of a site in state 1 go: the first source of the classes logs,
    // stone, ore or hay standing in the site's area, else the ground point of the first pile
    // lying there. False when the site is clear.
    static bool findClearingTarget(const Building& site, D3DXVECTOR3& target);

    // The site whose paths are searched; 0 between two slices.
    uint32_t buildingUid = 0;
};

} // namespace QNL
