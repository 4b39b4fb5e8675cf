#include "game/terrain/HeightMap.h"

namespace QNL {

void HeightMap::generate(const boost::shared_ptr<RenderDevice>&) {}

} // namespace QNL
