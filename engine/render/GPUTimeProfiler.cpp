#include "engine/render/GPUTimeProfiler.h"

#include "engine/render/Graphics.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/ResourceLock.h"

#include <plat/d3d11.h>

namespace QNL {

GPUTimeProfiler::GPUTimeProfiler(const boost::shared_ptr<RenderDevice>& device) : device_(device) {
    Graphics* graphics = Graphics::getInstance();
    beginQuery_ = graphics->CreateQuery(D3D11_QUERY_TIMESTAMP);
    endQuery_ = graphics->CreateQuery(D3D11_QUERY_TIMESTAMP);
    disjointQuery_ = graphics->CreateQuery(D3D11_QUERY_TIMESTAMP_DISJOINT);
}

GPUTimeProfiler::~GPUTimeProfiler() {
    device_.reset();
    disjointQuery_.reset();
    endQuery_.reset();
    beginQuery_.reset();
}

void GPUTimeProfiler::begin() {
    if (!device_ || !hasQueries() || open_)
        return;
    ID3D11DeviceContext* context = device_->getContext();
    if (!context)
        return;
    {
        ResourceLock lock(device_.get());
        context->Begin(disjointQuery_->get());
    }
    {
        ResourceLock lock(device_.get());
        context->End(beginQuery_->get());
    }
    open_ = true;
}

void GPUTimeProfiler::end() {
    if (!open_)
        return;
    ID3D11DeviceContext* context = device_->getContext();
    {
        ResourceLock lock(device_.get());
        context->End(endQuery_->get());
    }
    {
        ResourceLock lock(device_.get());
        context->End(disjointQuery_->get());
    }
    open_ = false;
    issued_ = true;
}

bool GPUTimeProfiler::collect() {
    if (!issued_)
        return false;
    ID3D11DeviceContext* context = device_->getContext();
    D3D11_QUERY_DATA_TIMESTAMP_DISJOINT disjoint{};
    UINT64 first = 0;
    UINT64 last = 0;
    {
        ResourceLock lock(device_.get());
        if (context->GetData(disjointQuery_->get(), &disjoint, sizeof disjoint, 0) != S_OK)
            return false;
    }
    {
        ResourceLock lock(device_.get());
        if (context->GetData(beginQuery_->get(), &first, sizeof first, 0) != S_OK)
            return false;
    }
    {
        ResourceLock lock(device_.get());
        if (context->GetData(endQuery_->get(), &last, sizeof last, 0) != S_OK)
            return false;
    }
    issued_ = false;
    if (disjoint.Disjoint || disjoint.Frequency == 0 || last < first)
        return false;
    beginTimestamp_ = first;
    endTimestamp_ = last;
    frequency_ = disjoint.Frequency;
    time_ = static_cast<float>(static_cast<double>(last - first) * 1000.0 / static_cast<double>(disjoint.Frequency));
    return true;
}

} // namespace QNL
