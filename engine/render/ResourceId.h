// Identifiers of resources entered into the resource registries. (The least that the shell
// needs: the counter and its limit.)
#pragma once

#include <cstdint>

namespace QNL {

// The next identifier: the first call gives 2. Reaching 65535 logs "Resource limit reached"
// and stops the program, so the largest identifier is 65534.
uint32_t nextResourceId();

namespace testcontrols {
// Puts the counter back to value (1 at start); for tests only.
void setResourceIdCounter(uint32_t value);
} // namespace testcontrols

} // namespace QNL
