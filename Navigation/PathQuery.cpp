#include "Navigation/PathQuery.h"

namespace QNL {

namespace {
uint32_t pathQueryBlockSize() {
    return 8192;
}
} // namespace

FixedObjectPool<> PathQuery::pathQueryPool(sizeof(PathQuery), pathQueryBlockSize);

} // namespace QNL
