#include "engine/post/PostEffectBloom.h"

namespace QNL {

void PostEffectBloom::rebuildShaders() { ++shaderBuilds; }

} // namespace QNL
