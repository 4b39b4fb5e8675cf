#include "game/terrain/CollisionModel.h"

namespace QNL {

std::atomic<int64_t> CollisionModel::liveCount{0};

CollisionModel::CollisionModel() {
    liveCount.fetch_add(1);
}

CollisionModel::~CollisionModel() {
    liveCount.fetch_sub(1);
    indices.clear();
    indices.shrink_to_fit();
    vertices.clear();
    vertices.shrink_to_fit();
}

} // namespace QNL
