#include "engine/render/HardwareQuery.h"

#include <plat/d3d11.h>

#include <atomic>

namespace QNL {

RefPtr<HardwareQuery> frameQuery;

namespace {
std::atomic<int> liveQueries{0};
}

HardwareQuery::HardwareQuery(ID3D11Query* query) : query_(query) {
    ++liveQueries;
}

HardwareQuery::~HardwareQuery() {
    if (query_)
        query_->Release();
    --liveQueries;
}

int HardwareQuery::liveCount() {
    return liveQueries.load();
}

} // namespace QNL
