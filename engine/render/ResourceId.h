// Resource ids: one process-wide counter shared by every resource registry, never reset.
#pragma once

#include <cstdint>

namespace QNL {

// The next id: the first call gives 2. Reaching 0xFFFF logs "Resource limit reached" and
// stops the program, so ids run from 2 to 0xFFFE over the life of the process.
uint32_t allocateResourceId();
inline uint32_t nextResourceId() { return allocateResourceId(); }

namespace testcontrols {
// Puts the counter back to value (1 at start); for tests only.
void setResourceIdCounter(uint32_t value);
} // namespace testcontrols

} // namespace QNL
