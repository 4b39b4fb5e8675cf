#include "Navigation/PathObject.h"

namespace QNL {

std::atomic<int64_t> PathObject::liveCount{0};

PathObject::PathObject() {
    ++liveCount;
}

PathObject::~PathObject() {
    --liveCount;
}

} // namespace QNL
