// Each slice: the first queued construction site with carrying work (material missing or
// stored beyond its need) is offered, nearest walk first, to free labourers through the site's
// "updateBuild"; the first citizen the script does not refuse carries for it.
#pragma once

#include "game/map/GameMapTask.h"

#include <cstdint>

namespace QNL {

class Building;

class LaborerBuildTask : public GameMapTask {
public:
    LaborerBuildTask() : GameMapTask(L"LaborerBuildTask") {}

    void start() override;
    void perform() override;
    std::string getName() const override { return "LaborerBuildTask"; }

    // The site is at its carrying stage: in state 3 before its materials are complete, or
    // taking down (state 6) with something still stored.
    static bool isLaborerStage(const Building& site);
    // There is carrying work now: a missing resource that a barn within
    // findBuildResourcesRadius holds, or a stored surplus of which a barn takes at least a
    // part (it leaves in loads). A blocked delivery shows the no-ingredients icon (0) or the
    // no-barn icon (12) on the site.
    static bool hasLaborerWork(Building& site);

    // The site whose paths are searched; 0 between two slices.
    uint32_t buildingUid = 0;
};

} // namespace QNL
