// The pace of keyboard steps through the list window "loads": a step moves the selection
// only when at least 201 ms of the system clock have passed since the last one.
#pragma once

#include <cstdint>

namespace QNL {

// System milliseconds of the last step; 0 at start. Setting it to 0 lets the next step
// through at once.
extern uint32_t listStepTime;

// Whether a step at now (system milliseconds) may move the selection; when it may, now
// becomes the time of the last step.
bool takeListStep(uint32_t now);

} // namespace QNL
