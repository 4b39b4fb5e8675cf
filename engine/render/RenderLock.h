// The render lock: the one process-wide recursive mutex, held by the frame, by the main loop
// around its frame-query poll and by the height map's texture upload; taken before a render
// device's resource lock.
#pragma once

#include <mutex>

namespace QNL {

extern std::recursive_mutex renderMutex;

} // namespace QNL
