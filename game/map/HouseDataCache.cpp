#include "game/map/HouseDataCache.h"

namespace QNL {

namespace {
uint32_t houseDataCacheBlockSize() {
    return 1048576;
}
} // namespace

FixedObjectPool<NoPoolLock> HouseDataCache::pool(sizeof(HouseDataCache), houseDataCacheBlockSize);

} // namespace QNL
