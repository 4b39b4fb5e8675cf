// A pipeline state object held in its registry of Graphics. (Stand-in: the registered
// resource only; descriptions and factories come with the pipeline states.)
#pragma once

#include "engine/render/Resource.h"

namespace QNL {

class DepthStencilState : public Resource {};

} // namespace QNL
