// The frame-time step of every frame pass: the frame time, the first-pass initialisation and
// the reaction to a new client size.
#pragma once

namespace QNL {

void frameTimeStep();
// Forgets the first-call time (tests start a new time origin).
void resetFrameTimeOrigin();

} // namespace QNL
