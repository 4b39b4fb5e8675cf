#include "engine/scene/AnimationManager.h"

namespace QNL {

plat::misc::MarkerSeries* animationPerfSeries = nullptr;

} // namespace QNL
