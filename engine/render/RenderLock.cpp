#include "engine/render/RenderLock.h"

namespace QNL {

std::recursive_mutex renderMutex;

} // namespace QNL
