#include "game/map/HouseDataCachePool.h"

namespace QNL {

HouseDataCachePool HouseDataCachePool::instance;

} // namespace QNL
