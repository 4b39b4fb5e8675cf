#include "engine/render/GPUTimeProfiler.h"

#include "engine/render/Graphics.h"

#include <plat/d3d11.h>

namespace QNL {

GPUTimeProfiler::GPUTimeProfiler() {
    Graphics* graphics = Graphics::getInstance();
    start_ = graphics->CreateQuery(D3D11_QUERY_TIMESTAMP);
    end_ = graphics->CreateQuery(D3D11_QUERY_TIMESTAMP);
    disjoint_ = graphics->CreateQuery(D3D11_QUERY_TIMESTAMP_DISJOINT);
}

void GPUTimeProfiler::begin(ID3D11DeviceContext* context) {
    if (!context || !hasQueries())
        return;
    context->Begin(disjoint_->get());
    context->End(start_->get());
}

void GPUTimeProfiler::end(ID3D11DeviceContext* context) {
    if (!context || !hasQueries())
        return;
    context->End(end_->get());
    context->End(disjoint_->get());
}

} // namespace QNL
