// The wild world's renewal: wild animals come in, small plants spring up under mature trees,
// trees seed into open ground near few trees and are felled where they stand too dense.
// Each operation adds the frame's game step to its own timer and makes one attempt per
// elapsed period: the configured timeout times the land scale (at least 1 ms), so the
// attempts per game time follow the map's area.
//
// Threads: the animals' update runs on the main thread, the plants' and the trees' on
// task-manager workers, each timer touched only by its own operation: no lock. The grid
// queries only read; creations and removals go through the map's queues.
#pragma once

#include <cstdint>

namespace QNL {

class Ecosystem {
public:
    // Each timer at a random point of its first period (rand() mod trunc(t * scale + 1)).
    void resetTimers();
    // Guarded step "Ecosystem::updateAnimalsCreation()": one generateAnimal(true, false) per
    // period of ecosystemAnimalTimeout.
    void updateAnimalsCreation(uint32_t step);
    // A small plant on a random dry cell with at least ecosystemPlantK (at least 1) mature
    // trees within ecosystemPlantRadius.
    void updatePlantsCreation(uint32_t step);
    // A mature tree near a random dry cell is felled when more than ecosystemDestroyTreeK
    // mature trees stand within ecosystemOldTreeRadius of it.
    void updateTreesDestruction(uint32_t step);
    // A new tree on a random dry cell with 1 to ecosystemCreateTreeK mature trees within
    // ecosystemOldTreeRadius.
    void updateTreesCreation(uint32_t step);

    // The period of a timeout at the current land scale: trunc(timeout * scale), at least 1.
    static uint32_t period(uint32_t timeout);

    uint32_t animalsTimer = 0;
    uint32_t plantsTimer = 0;
    uint32_t treesDestroyTimer = 0;
    uint32_t treesCreateTimer = 0;
};

} // namespace QNL
