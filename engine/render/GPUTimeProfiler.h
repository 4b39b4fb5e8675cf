// GPU time of a span: two timestamp queries inside a timestamp-disjoint query. (The least
// that the shell needs: the queries and their issue around a span.)
#pragma once

#include "engine/render/HardwareQuery.h"
#include "engine/core/RefPtr.h"

struct ID3D11DeviceContext;

namespace QNL {

class GPUTimeProfiler {
public:
    // Creates the three queries through the graphics object.
    GPUTimeProfiler();

    void begin(ID3D11DeviceContext* context);
    void end(ID3D11DeviceContext* context);

    bool hasQueries() const { return start_ && end_ && disjoint_; }

private:
    RefPtr<HardwareQuery> start_;
    RefPtr<HardwareQuery> end_;
    RefPtr<HardwareQuery> disjoint_;
};

} // namespace QNL
