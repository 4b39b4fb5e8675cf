#include "engine/scene/SceneBuffers.h"

namespace QNL {

DynamicVBPool particlesVB("particlesVB");
DynamicVBPool instancedVB("instancedVB");

} // namespace QNL
