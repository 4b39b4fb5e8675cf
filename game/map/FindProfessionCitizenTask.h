// Finds a citizen for a free work place of one building: the grown citizens without a work
// role within 50 of it are candidates, and the one with the shortest way to its door takes the
// profession and the building. Made, started, performed and dropped by the profession change,
// all on its thread.
#pragma once

#include "game/map/GameMapTask.h"

#include <string>

namespace QNL {

class Building;

class FindProfessionCitizenTask : public GameMapTask {
public:
    // A null building stops the program. The building is not owned.
    explicit FindProfessionCitizenTask(Building* building);

    void start() override;
    // The path search alone.
    using GameMapTask::perform;
    // Gives the profession and the building to the candidate with the shortest way; false
    // when no candidate could be reached (nothing changes then).
    bool perform(const std::string& profession);
    std::string getName() const override { return "FindProfessionCitizenTask"; }

    static constexpr uint32_t maxPaths = 50;
    // Citizens at this squared straight distance or farther are not asked.
    static constexpr float maxDistanceSq = 2500.0f;

private:
    Building* building;
};

} // namespace QNL
