// The scene's shared vertex-buffer pools. (The least that the shell needs: the two pools.)
#pragma once

#include "engine/render/DynamicVBPool.h"

namespace QNL {

// The particle emitters' buffers.
extern DynamicVBPool particlesVB;
// The instance batches' buffers.
extern DynamicVBPool instancedVB;

} // namespace QNL
