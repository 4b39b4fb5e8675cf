// GPU timing for the render benchmarks: the seconds between two timestamps around a run, on
// the device and the view the benchmark has made (QNL::renderView).
#pragma once

#include <game/app/Brackenmoor.h>

#include <engine/render/Graphics.h>
#include <engine/render/RenderView.h>

#include <plat/d3d11.h>

#include <functional>

namespace benchgpu {

// Until the work queued so far has been done (frames are presented meanwhile, since the
// device answers its queries once the frames in flight are).
inline void waitForGpu() {
    QNL::Graphics& g = *QNL::Graphics::getInstance();
    D3D11_QUERY_DESC eventDesc{D3D11_QUERY_EVENT, 0};
    ID3D11Query* done = nullptr;
    g.getD3DDevice()->CreateQuery(&eventDesc, &done);
    g.immediateContext->End(done);
    BOOL signalled = FALSE;
    while (g.immediateContext->GetData(done, &signalled, sizeof signalled, 0) != S_OK)
        QNL::renderView->present(0);
    done->Release();
}

// Seconds of GPU time between two timestamps around run. llvmpipe stamps when it rasterises
// its queued work, while compute runs at the dispatch: everything before the run is finished
// first, so the begin stamp is not taken late.
inline double gpuSeconds(const std::function<void()>& run) {
    QNL::Graphics& g = *QNL::Graphics::getInstance();
    ID3D11DeviceContext* context = g.immediateContext;
    D3D11_QUERY_DESC stampDesc{D3D11_QUERY_TIMESTAMP, 0}, disjointDesc{D3D11_QUERY_TIMESTAMP_DISJOINT, 0};
    ID3D11Query *begin = nullptr, *end = nullptr, *disjoint = nullptr;
    g.getD3DDevice()->CreateQuery(&stampDesc, &begin);
    g.getD3DDevice()->CreateQuery(&stampDesc, &end);
    g.getD3DDevice()->CreateQuery(&disjointDesc, &disjoint);
    context->Begin(disjoint);
    context->End(begin);
    waitForGpu();
    run();
    context->End(end);
    context->End(disjoint);
    D3D11_QUERY_DATA_TIMESTAMP_DISJOINT frequency{};
    UINT64 from = 0, to = 0;
    while (context->GetData(disjoint, &frequency, sizeof frequency, 0) != S_OK)
        QNL::renderView->present(0);
    while (context->GetData(begin, &from, sizeof from, 0) != S_OK) {
    }
    while (context->GetData(end, &to, sizeof to, 0) != S_OK) {
    }
    begin->Release();
    end->Release();
    disjoint->Release();
    return frequency.Frequency ? double(to - from) / double(frequency.Frequency) : 0.0;
}

} // namespace benchgpu
