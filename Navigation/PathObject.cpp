#include "Navigation/PathObject.h"

namespace QNL {

SpreadCounter PathObject::liveCount;

PathObject::PathObject() {
    ++liveCount;
}

PathObject::~PathObject() {
    --liveCount;
}

} // namespace QNL
