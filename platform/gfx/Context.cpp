// The immediate context: queries, bindings, Map/Unmap, data movement and clears.
#include "gfx/Objects.h"

#include "gfx/Annotation.h"
#include "gfx/Formats.h"
#include "gfx/gl/GlDevice.h"
#include "gfx/gl/GlQuery.h"

#include "base/Clock.h"

#include <algorithm>
#include <cstring>

namespace plat::gfx {

namespace {

void markBusy(ResourceCore& core) {
    core.busyUntil.store(presents() + latency(), std::memory_order_release);
}

bool busy(const ResourceCore& core) {
    return presents() < core.busyUntil.load(std::memory_order_acquire);
}

bool needsBegin(D3D11_QUERY type) {
    return type == D3D11_QUERY_OCCLUSION || type == D3D11_QUERY_TIMESTAMP_DISJOINT ||
           type == D3D11_QUERY_PIPELINE_STATISTICS || type == D3D11_QUERY_OCCLUSION_PREDICATE;
}

const char* queryName(D3D11_QUERY type) {
    switch (type) {
    case D3D11_QUERY_EVENT:
        return "EVENT";
    case D3D11_QUERY_OCCLUSION:
        return "OCCLUSION";
    case D3D11_QUERY_TIMESTAMP:
        return "TIMESTAMP";
    case D3D11_QUERY_TIMESTAMP_DISJOINT:
        return "TIMESTAMP_DISJOINT";
    case D3D11_QUERY_PIPELINE_STATISTICS:
        return "PIPELINE_STATISTICS";
    case D3D11_QUERY_OCCLUSION_PREDICATE:
        return "OCCLUSION_PREDICATE";
    }
    return "?";
}

// Writes one element value into every element of the view's subresources (for a 3D
// texture: into the view's depth slices of its mip).
void fillView(gl::GlDevice& gl, const ViewRange& range, const uint8_t* element, UINT elementBytes) {
    ResourceCore& core = *range.core;
    const bool volume = core.dimension == D3D11_RESOURCE_DIMENSION_TEXTURE3D;
    for (UINT slice = range.firstSlice; slice < range.firstSlice + range.sliceCount; ++slice) {
        const UINT index = volume ? range.firstMip : D3D11CalcSubresource(range.firstMip, slice, core.mipLevels);
        Subresource& sub = core.subs[index];
        gl.beforeCpuWrite(core, index, !volume);
        uint8_t* rows = volume ? sub.data() + slice * sub.slicePitch() : sub.overwrite();
        for (UINT row = 0; row < sub.rows; ++row) {
            uint8_t* out = rows + size_t(row) * sub.rowPitch;
            for (UINT x = 0; x < sub.width; ++x)
                std::memcpy(out + size_t(x) * elementBytes, element, elementBytes);
        }
        gl.afterCpuWrite(core, index);
    }
}

} // namespace

Context::Context(std::shared_ptr<DeviceState> state, Device& device)
    : Child<ID3D11DeviceContext>(Kind::Context, std::move(state)), device_(device),
      annotation_(std::make_unique<Annotation>(*this)) {}

Context::~Context() {
    ClearState();
}

HRESULT Context::QueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ID3D11DeviceChild || riid == IID_ID3D11DeviceContext)
        return answer(static_cast<ID3D11DeviceContext*>(this), object);
    if (riid == IID_ID3DUserDefinedAnnotation)
        return answer(static_cast<ID3DUserDefinedAnnotation*>(annotation_.get()), object);
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG Context::AddRef() {
    return device_.AddRef();
}

ULONG Context::Release() {
    return device_.Release();
}

void Context::Begin(ID3D11Asynchronous* async) {
    auto* query = dynamic_cast<Query*>(async);
    if (!query) {
        journalError("Begin: no query");
        return;
    }
    if (!needsBegin(query->desc_.Query)) {
        journalError(std::string("Begin: not valid for a ") + queryName(query->desc_.Query) + " query " +
                     query->describe());
        return;
    }
    query->state = Query::State::Building;
    query->atBegin = counters_;
    if (query->glQuery && device_.gl().use("Begin"))
        query->glQuery->begin();
}

void Context::End(ID3D11Asynchronous* async) {
    auto* query = dynamic_cast<Query*>(async);
    if (!query) {
        journalError("End: no query");
        return;
    }
    if (needsBegin(query->desc_.Query) && query->state != Query::State::Building) {
        journalError("End: " + query->describe() + " was not begun");
        return;
    }
    const bool begun = query->state == Query::State::Building || !needsBegin(query->desc_.Query);
    if (query->glQuery && begun && device_.gl().use("End"))
        query->glQuery->end();
    query->state = Query::State::Issued;
    query->atEnd = counters_;
    query->issuedAt = presents();
    query->timestamp = plat::base::clock::nowNanoseconds();
    if (query->desc_.Query == D3D11_QUERY_EVENT) {
        device_.gl().release(query->fence);
        query->fence = device_.gl().fence();
    }
}

void Context::Flush() {
    if (removedReason() == S_OK)
        device_.gl().flush();
}

HRESULT Context::GetData(ID3D11Asynchronous* async, void* data, UINT dataSize, UINT flags) {
    auto* query = dynamic_cast<Query*>(async);
    if (!query) {
        journalError("GetData: no query");
        return E_INVALIDARG;
    }
    if (flags & ~D3D11_ASYNC_GETDATA_DONOTFLUSH)
        return E_INVALIDARG;
    if (data ? dataSize != query->GetDataSize() : dataSize != 0) {
        journalError("GetData: data size " + std::to_string(dataSize) + " does not fit " + query->describe());
        return E_INVALIDARG;
    }
    if (query->state != Query::State::Issued) {
        journalError("GetData: " + query->describe() + " has not been ended");
        return DXGI_ERROR_INVALID_CALL;
    }
    if (removedReason() != S_OK)
        return DXGI_ERROR_DEVICE_REMOVED;
    if (presents() < query->issuedAt + latency())
        return S_FALSE;
    if (query->fence && !device_.gl().signalled(query->fence))
        return S_FALSE;
    // Once the latency has passed the work counts as done: wait for GL's answer.
    uint64_t counted = 0;
    bool answered = false;
    if (query->glQuery && device_.gl().use("GetData"))
        answered = query->glQuery->result(&counted);
    if (!data)
        return S_OK;
    switch (query->desc_.Query) {
    case D3D11_QUERY_EVENT: {
        const BOOL done = TRUE;
        std::memcpy(data, &done, sizeof done);
        break;
    }
    case D3D11_QUERY_OCCLUSION_PREDICATE: {
        const BOOL passed = counted != 0 ? TRUE : FALSE;
        std::memcpy(data, &passed, sizeof passed);
        break;
    }
    case D3D11_QUERY_OCCLUSION: {
        const UINT64 samples = counted;
        std::memcpy(data, &samples, sizeof samples);
        break;
    }
    case D3D11_QUERY_TIMESTAMP: {
        // The GPU's clock where it executes (nanoseconds, as the disjoint query's frequency says).
        const UINT64 stamp = answered ? counted : query->timestamp;
        std::memcpy(data, &stamp, sizeof stamp);
        break;
    }
    case D3D11_QUERY_TIMESTAMP_DISJOINT: {
        D3D11_QUERY_DATA_TIMESTAMP_DISJOINT disjoint{};
        disjoint.Frequency = 1000000000u;
        disjoint.Disjoint = FALSE;
        std::memcpy(data, &disjoint, sizeof disjoint);
        break;
    }
    case D3D11_QUERY_PIPELINE_STATISTICS: {
        const WorkCounters& a = query->atBegin;
        const WorkCounters& b = query->atEnd;
        D3D11_QUERY_DATA_PIPELINE_STATISTICS statistics{};
        statistics.IAVertices = b.vertices - a.vertices;
        statistics.IAPrimitives = b.primitives - a.primitives;
        statistics.VSInvocations = b.vertices - a.vertices;
        statistics.CInvocations = b.primitives - a.primitives;
        statistics.CPrimitives = b.primitives - a.primitives;
        statistics.PSInvocations = b.pixels - a.pixels;
        statistics.CSInvocations = b.computeThreads - a.computeThreads;
        std::memcpy(data, &statistics, sizeof statistics);
        break;
    }
    }
    return S_OK;
}

HRESULT Context::Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP mapType, UINT mapFlags,
                     D3D11_MAPPED_SUBRESOURCE* mapped) {
    if (mapped)
        *mapped = D3D11_MAPPED_SUBRESOURCE{};
    ResourceCore* core = resourceOf(resource);
    if (!core || !mapped) {
        journalError("Map: no resource or no output");
        return E_INVALIDARG;
    }
    if (removedReason() != S_OK)
        return DXGI_ERROR_DEVICE_REMOVED;
    const std::string name = core->child().describe();
    if (subresource >= core->subs.size()) {
        journalError("Map: subresource " + std::to_string(subresource) + " out of range for " + name);
        return E_INVALIDARG;
    }
    if (mapFlags & ~D3D11_MAP_FLAG_DO_NOT_WAIT) {
        journalError("Map: unknown flags for " + name);
        return E_INVALIDARG;
    }
    const bool canRead = core->cpuAccess & D3D11_CPU_ACCESS_READ;
    const bool canWrite = core->cpuAccess & D3D11_CPU_ACCESS_WRITE;
    bool allowed = false;
    switch (mapType) {
    case D3D11_MAP_READ:
        allowed = canRead;
        break;
    case D3D11_MAP_WRITE:
        allowed = canWrite && core->usage == D3D11_USAGE_STAGING;
        break;
    case D3D11_MAP_READ_WRITE:
        allowed = canRead && canWrite && core->usage == D3D11_USAGE_STAGING;
        break;
    case D3D11_MAP_WRITE_DISCARD:
        allowed = core->usage == D3D11_USAGE_DYNAMIC;
        break;
    case D3D11_MAP_WRITE_NO_OVERWRITE:
        allowed = core->usage == D3D11_USAGE_DYNAMIC && core->dimension == D3D11_RESOURCE_DIMENSION_BUFFER;
        break;
    }
    if (!allowed) {
        journalError("Map: map type " + std::to_string(mapType) + " not allowed for " + name);
        return E_INVALIDARG;
    }
    const bool discard = mapType == D3D11_MAP_WRITE_DISCARD || mapType == D3D11_MAP_WRITE_NO_OVERWRITE;
    if (discard && (mapFlags & D3D11_MAP_FLAG_DO_NOT_WAIT)) {
        journalError("Map: DO_NOT_WAIT cannot go with a discarding map of " + name);
        return E_INVALIDARG;
    }
    Subresource& sub = core->subs[subresource];
    if (sub.mapped) {
        journalError("Map: subresource " + std::to_string(subresource) + " of " + name + " is already mapped");
        return E_INVALIDARG;
    }
    if (!discard && busy(*core)) {
        if (mapFlags & D3D11_MAP_FLAG_DO_NOT_WAIT)
            return DXGI_ERROR_WAS_STILL_DRAWING;
        core->busyUntil.store(0, std::memory_order_release); // the work is completed first
    }
    // A dynamic buffer is written straight into its GL ring where it has one.
    uint8_t* bytes = discard ? device_.gl().mapDynamic(*core, mapType == D3D11_MAP_WRITE_DISCARD) : nullptr;
    if (!bytes) {
        if (mapType == D3D11_MAP_WRITE_DISCARD)
            device_.gl().beforeCpuWrite(*core, subresource, true);
        else
            device_.gl().beforeCpuRead(*core, subresource);
        bytes = sub.data();
    }
    sub.mapped = true;
    mapped->pData = bytes;
    mapped->RowPitch = sub.rowPitch;
    mapped->DepthPitch = static_cast<UINT>(sub.slicePitch());
    return S_OK;
}

void Context::Unmap(ID3D11Resource* resource, UINT subresource) {
    ResourceCore* core = resourceOf(resource);
    if (!core || subresource >= core->subs.size() || !core->subs[subresource].mapped) {
        journalError("Unmap: subresource " + std::to_string(subresource) + " is not mapped");
        return;
    }
    core->subs[subresource].mapped = false;
    device_.gl().unmapped(*core, subresource);
}

void Context::UpdateSubresource(ID3D11Resource* dst, UINT dstSubresource, const D3D11_BOX* box, const void* src,
                                UINT srcRowPitch, UINT srcDepthPitch) {
    ResourceCore* core = resourceOf(dst);
    if (!core || !src) {
        journalError("UpdateSubresource: no resource or no data");
        return;
    }
    const std::string name = core->child().describe();
    if (core->usage == D3D11_USAGE_IMMUTABLE || core->usage == D3D11_USAGE_DYNAMIC ||
        (core->bindFlags & D3D11_BIND_DEPTH_STENCIL)) {
        journalError("UpdateSubresource: not allowed for " + name);
        return;
    }
    if (dstSubresource >= core->subs.size()) {
        journalError("UpdateSubresource: subresource out of range for " + name);
        return;
    }
    Subresource& sub = core->subs[dstSubresource];
    if (sub.mapped) {
        journalError("UpdateSubresource: " + name + " is mapped");
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(src);
    if (core->dimension == D3D11_RESOURCE_DIMENSION_BUFFER) {
        UINT left = 0, right = core->width;
        if (box) {
            if (core->bindFlags & D3D11_BIND_CONSTANT_BUFFER) {
                journalError("UpdateSubresource: a constant buffer is updated whole, " + name);
                return;
            }
            left = box->left;
            right = box->right;
        }
        if (left >= right || right > core->width) {
            journalError("UpdateSubresource: box outside " + name);
            return;
        }
        const bool whole = left == 0 && right == core->width;
        device_.gl().beforeCpuWrite(*core, dstSubresource, whole);
        std::memcpy((whole ? sub.overwrite() : sub.data()) + left, bytes, right - left);
    } else {
        const FormatInfo info = formatInfo(core->format);
        D3D11_BOX b{0, 0, 0, sub.width, sub.height, sub.depth};
        if (box)
            b = *box;
        const bool aligned = b.left % info.block == 0 && b.top % info.block == 0 &&
                             (b.right % info.block == 0 || b.right == sub.width) &&
                             (b.bottom % info.block == 0 || b.bottom == sub.height);
        if (b.left >= b.right || b.top >= b.bottom || b.right > sub.width || b.bottom > sub.height ||
            b.front >= b.back || b.back > sub.depth || !aligned) {
            journalError("UpdateSubresource: box outside " + name);
            return;
        }
        const UINT firstRow = b.top / info.block;
        const UINT rows = (b.bottom - b.top + info.block - 1) / info.block;
        const size_t offset = size_t(b.left / info.block) * info.bytes;
        const size_t rowBytes = size_t((b.right - b.left + info.block - 1) / info.block) * info.bytes;
        const UINT slices = b.back - b.front;
        if ((rows > 1 && srcRowPitch < rowBytes) ||
            (slices > 1 && uint64_t(srcDepthPitch) < uint64_t(srcRowPitch) * (rows - 1) + rowBytes)) {
            journalError("UpdateSubresource: source pitch too small for " + name);
            return;
        }
        const bool whole = b.left == 0 && b.top == 0 && b.right == sub.width && b.bottom == sub.height &&
                           b.front == 0 && b.back == sub.depth;
        device_.gl().beforeCpuWrite(*core, dstSubresource, whole);
        uint8_t* out = whole ? sub.overwrite() : sub.data();
        for (UINT z = 0; z < slices; ++z)
            for (UINT row = 0; row < rows; ++row)
                std::memcpy(out + (b.front + z) * sub.slicePitch() + size_t(firstRow + row) * sub.rowPitch + offset,
                            bytes + size_t(z) * srcDepthPitch + size_t(row) * srcRowPitch, rowBytes);
    }
    device_.gl().afterCpuWrite(*core, dstSubresource);
    markBusy(*core);
}

void Context::CopyResource(ID3D11Resource* dst, ID3D11Resource* src) {
    ResourceCore* to = resourceOf(dst);
    ResourceCore* from = resourceOf(src);
    if (!to || !from || to == from) {
        journalError("CopyResource: needs two different resources");
        return;
    }
    const std::string names = from->child().describe() + " to " + to->child().describe();
    if (to->usage == D3D11_USAGE_IMMUTABLE) {
        journalError("CopyResource: destination is immutable, " + names);
        return;
    }
    const bool fits = to->dimension == from->dimension && to->width == from->width && to->height == from->height &&
                      to->depth == from->depth && to->mipLevels == from->mipLevels && to->arraySize == from->arraySize &&
                      (to->dimension == D3D11_RESOURCE_DIMENSION_BUFFER || sameFamily(to->format, from->format));
    if (!fits) {
        journalError("CopyResource: resources differ in type, size or format, " + names);
        return;
    }
    for (size_t index = 0; index < to->subs.size(); ++index) {
        Subresource& out = to->subs[index];
        Subresource& in = from->subs[index];
        if (out.mapped || in.mapped) {
            journalError("CopyResource: a subresource is mapped, " + names);
            return;
        }
    }
    if (device_.gl().copyResource(*to, *from)) {
        markBusy(*to);
        markBusy(*from);
        return;
    }
    for (size_t index = 0; index < to->subs.size(); ++index) {
        Subresource& out = to->subs[index];
        Subresource& in = from->subs[index];
        const auto sub = static_cast<UINT>(index);
        device_.gl().beforeCpuWrite(*to, sub, true);
        device_.gl().afterCpuWrite(*to, sub);
        const D3D11_BOX box{0, 0, 0, in.width, in.height, in.depth};
        if (device_.gl().readBack(*to, sub, 0, 0, 0, *from, sub, box))
            continue;
        device_.gl().beforeCpuRead(*from, sub);
        if (!in.allocated()) {
            if (out.allocated())
                std::fill(out.bytes.begin(), out.bytes.end(), 0);
            continue;
        }
        uint8_t* target = out.overwrite();
        for (UINT row = 0; row < in.rows * in.depth; ++row)
            std::memcpy(target + size_t(row) * out.rowPitch, in.bytes.data() + size_t(row) * in.rowPitch, in.rowBytes);
    }
    markBusy(*to);
    markBusy(*from);
}

void Context::ClearRenderTargetView(ID3D11RenderTargetView* view, const FLOAT color[4]) {
    auto* target = dynamic_cast<RenderTargetView*>(view);
    if (!target || !color) {
        journalError("ClearRenderTargetView: no view or no colour");
        return;
    }
    const ViewRange& range = target->range();
    uint8_t element[16] = {};
    if (!encodeColor(range.format, color, element)) {
        journalWarning("ClearRenderTargetView: format " + std::to_string(range.format) + " of " +
                       target->describe() + " is not encoded");
        return;
    }
    const UINT bytes = formatInfo(range.format).bytes;
    if (!device_.gl().clearView(range, element, bytes))
        fillView(device_.gl(), range, element, bytes);
    markBusy(*range.core);
}

void Context::ClearDepthStencilView(ID3D11DepthStencilView* view, UINT flags, FLOAT depth, UINT8 stencil) {
    auto* target = dynamic_cast<DepthStencilView*>(view);
    if (!target) {
        journalError("ClearDepthStencilView: no view");
        return;
    }
    if (!(flags & (D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL)) || (flags & ~(D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL))) {
        journalError("ClearDepthStencilView: flags " + std::to_string(flags) + " for " + target->describe());
        return;
    }
    if ((flags & D3D11_CLEAR_DEPTH) && !(depth >= 0.0f && depth <= 1.0f)) {
        journalError("ClearDepthStencilView: depth outside [0, 1] for " + target->describe());
        return;
    }
    const ViewRange& range = target->range();
    ResourceCore& core = *range.core;
    const UINT bytes = formatInfo(range.format).bytes;
    // A clear of depth and stencil together (or of a format without stencil) writes whole
    // elements and can run on the GPU; one half alone keeps the other, element by element.
    const bool withStencil = hasStencil(range.format);
    const bool whole = (flags & D3D11_CLEAR_DEPTH) && (!withStencil || (flags & D3D11_CLEAR_STENCIL));
    // Depths 0 and 1 are exact in every format: GL sets the bits the encoding below would.
    if (whole && (depth == 0.0f || depth == 1.0f) && device_.gl().clearDepthStencil(range, depth, stencil)) {
        markBusy(core);
        return;
    }
    uint8_t element[8] = {};
    if (whole && encodeDepthStencil(range.format, true, depth, withStencil, stencil, element) &&
        device_.gl().clearView(range, element, bytes)) {
        markBusy(core);
        return;
    }
    for (UINT slice = range.firstSlice; slice < range.firstSlice + range.sliceCount; ++slice) {
        const UINT index = D3D11CalcSubresource(range.firstMip, slice, core.mipLevels);
        Subresource& sub = core.subs[index];
        device_.gl().beforeCpuWrite(core, index, whole);
        uint8_t* rows = sub.data();
        for (UINT row = 0; row < sub.rows; ++row)
            for (UINT x = 0; x < sub.width; ++x)
                encodeDepthStencil(range.format, flags & D3D11_CLEAR_DEPTH, depth, flags & D3D11_CLEAR_STENCIL, stencil,
                                   rows + size_t(row) * sub.rowPitch + size_t(x) * bytes);
        device_.gl().afterCpuWrite(core, index);
    }
    markBusy(core);
}

} // namespace plat::gfx
