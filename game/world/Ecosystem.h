// The wild world's renewal: wild animals, plants under trees, spreading and thinning of trees.
// (Stand-in: the timers and the world update's calls; the attempts come with the ecosystem.)
#pragma once

#include <cstdint>

namespace QNL {

class Ecosystem {
public:
    void resetTimers() { animalsTimer = plantsTimer = treesDestroyTimer = treesCreateTimer = 0; }
    void updateAnimalsCreation(uint32_t /*step*/) {}
    void updatePlantsCreation(uint32_t /*step*/) {}
    void updateTreesDestruction(uint32_t /*step*/) {}
    void updateTreesCreation(uint32_t /*step*/) {}

    uint32_t animalsTimer = 0;
    uint32_t plantsTimer = 0;
    uint32_t treesDestroyTimer = 0;
    uint32_t treesCreateTimer = 0;
};

} // namespace QNL
