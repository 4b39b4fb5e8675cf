// Region copies, unordered-access clears and mip generation: on GL where the resource lives
// there, else on the resources' CPU memory.
#include "gfx/Objects.h"

#include "gfx/gl/GlDevice.h"

#include <algorithm>
#include <cstring>

namespace plat::gfx {

namespace {

void markWorked(ResourceCore& core) {
    core.busyUntil.store(presents() + latency(), std::memory_order_release);
}

// The subresource behind an index, with a name for journal lines.
Subresource* subresourceAt(ResourceCore& core, UINT index) {
    return index < core.subs.size() ? &core.subs[index] : nullptr;
}

} // namespace

void Context::CopySubresourceRegion(ID3D11Resource* dst, UINT dstSubresource, UINT dstX, UINT dstY, UINT dstZ,
                                    ID3D11Resource* src, UINT srcSubresource, const D3D11_BOX* srcBox) {
    static const std::string call = "CopySubresourceRegion: ";
    ResourceCore* to = resourceOf(dst);
    ResourceCore* from = resourceOf(src);
    if (!to || !from) {
        journalError(call + "needs two resources");
        return;
    }
    const std::string names = from->child().describe() + " to " + to->child().describe();
    Subresource* out = subresourceAt(*to, dstSubresource);
    Subresource* in = subresourceAt(*from, srcSubresource);
    if (!out || !in) {
        journalError(call + "subresource out of range, " + names);
        return;
    }
    if (to == from && dstSubresource == srcSubresource) {
        journalError(call + "source and destination are the same subresource of " + to->child().describe());
        return;
    }
    if (to->usage == D3D11_USAGE_IMMUTABLE) {
        journalError(call + "destination is immutable, " + names);
        return;
    }
    if (to->dimension != from->dimension) {
        journalError(call + "resources differ in type, " + names);
        return;
    }
    if (to->dimension != D3D11_RESOURCE_DIMENSION_BUFFER && !sameFamily(to->format, from->format)) {
        journalError(call + "formats " + std::to_string(from->format) + " and " + std::to_string(to->format) +
                     " are not of one family, " + names);
        return;
    }
    if (out->mapped || in->mapped) {
        journalError(call + "a subresource is mapped, " + names);
        return;
    }
    const FormatInfo info =
        to->dimension == D3D11_RESOURCE_DIMENSION_BUFFER ? FormatInfo{1, 1, 0, false, false} : formatInfo(to->format);
    D3D11_BOX box{0, 0, 0, in->width, in->height, in->depth};
    if (srcBox)
        box = *srcBox;
    if (box.left >= box.right || box.top >= box.bottom || box.front >= box.back) {
        if (box.left == box.right || box.top == box.bottom || box.front == box.back)
            return; // an empty box copies nothing
        journalError(call + "source box is inverted, " + names);
        return;
    }
    if (box.right > in->width || box.bottom > in->height || box.back > in->depth) {
        journalError(call + "source box outside the source, " + names);
        return;
    }
    const UINT b = info.block;
    const bool aligned = box.left % b == 0 && box.top % b == 0 && (box.right % b == 0 || box.right == in->width) &&
                         (box.bottom % b == 0 || box.bottom == in->height) && dstX % b == 0 && dstY % b == 0;
    if (!aligned) {
        journalError(call + "a block-compressed box must lie on 4x4 blocks, " + names);
        return;
    }
    const UINT w = box.right - box.left, h = box.bottom - box.top, d = box.back - box.front;
    // Blocks may run past the edge of a small destination mip, as they do for the source.
    const uint64_t outWidth = uint64_t(out->rowBytes / info.bytes) * b;
    const uint64_t outHeight = uint64_t(out->rows) * b;
    const bool partialBlock = (b > 1) && (w % b || h % b);
    if (uint64_t(dstX) + w > (partialBlock ? outWidth : out->width) ||
        uint64_t(dstY) + h > (partialBlock ? outHeight : out->height) || uint64_t(dstZ) + d > out->depth) {
        journalError(call + "the region does not fit the destination at " + std::to_string(dstX) + "," +
                     std::to_string(dstY) + "," + std::to_string(dstZ) + ", " + names);
        return;
    }
    if ((to->bindFlags | from->bindFlags) & D3D11_BIND_DEPTH_STENCIL) {
        const bool whole = box.left == 0 && box.top == 0 && box.front == 0 && w == in->width && h == in->height &&
                           d == in->depth && dstX == 0 && dstY == 0 && dstZ == 0 && in->width == out->width &&
                           in->height == out->height;
        if (!whole) {
            journalError(call + "depth-stencil resources are copied whole, " + names);
            return;
        }
    }
    if (device_.gl().copyRegion(*to, dstSubresource, dstX, dstY, dstZ, *from, srcSubresource, box)) {
        markWorked(*to);
        markWorked(*from);
        return;
    }
    const bool whole =
        dstX == 0 && dstY == 0 && dstZ == 0 && w == out->width && h == out->height && d == out->depth;
    device_.gl().beforeCpuWrite(*to, dstSubresource, whole);
    if (device_.gl().readBack(*to, dstSubresource, dstX, dstY, dstZ, *from, srcSubresource, box)) {
        device_.gl().afterCpuWrite(*to, dstSubresource);
        markWorked(*to);
        markWorked(*from);
        return;
    }
    device_.gl().beforeCpuRead(*from, srcSubresource);
    const size_t rowBytes = size_t((w + b - 1) / b) * info.bytes;
    const UINT rows = (h + b - 1) / b;
    const size_t srcOffset = size_t(box.left / b) * info.bytes, dstOffset = size_t(dstX / b) * info.bytes;
    const uint8_t* source = in->data();
    uint8_t* target = whole ? out->overwrite() : out->data();
    for (UINT z = 0; z < d; ++z)
        for (UINT row = 0; row < rows; ++row)
            std::memmove(target + (dstZ + z) * out->slicePitch() + size_t(dstY / b + row) * out->rowPitch + dstOffset,
                         source + (box.front + z) * in->slicePitch() + size_t(box.top / b + row) * in->rowPitch +
                             srcOffset,
                         rowBytes);
    device_.gl().afterCpuWrite(*to, dstSubresource);
    markWorked(*to);
    markWorked(*from);
}

namespace {

// Writes one element into every element a UAV covers: the element range of a buffer view,
// or the view's slices of a texture mip; on GL when the resource lives there.
void fillUnorderedView(gl::GlDevice& gl, UnorderedAccessView& view, const uint8_t* element, UINT elementBytes,
                       bool rawBits) {
    const ViewRange& range = view.range();
    ResourceCore& core = *range.core;
    if (core.dimension == D3D11_RESOURCE_DIMENSION_BUFFER) {
        D3D11_UNORDERED_ACCESS_VIEW_DESC desc{};
        view.GetDesc(&desc);
        const UINT stride = core.structureStride ? core.structureStride : elementBytes;
        const size_t first = size_t(desc.Buffer.FirstElement) * stride;
        const size_t total = size_t(desc.Buffer.NumElements) * stride / elementBytes * elementBytes;
        if ((elementBytes == 4 || elementBytes == 16) && first % elementBytes == 0 &&
            gl.clearBuffer(core, static_cast<UINT>(first), static_cast<UINT>(total), element, elementBytes))
            return;
        gl.beforeCpuWrite(core, 0, first == 0 && total == core.width);
        uint8_t* bytes = core.subs[0].data();
        for (size_t at = 0; at + elementBytes <= total; at += elementBytes)
            std::memcpy(bytes + first + at, element, elementBytes);
        gl.afterCpuWrite(core, 0);
        return;
    }
    const bool volume = core.dimension == D3D11_RESOURCE_DIMENSION_TEXTURE3D;
    if (gl.clearView(range, element, elementBytes, rawBits))
        return;
    for (UINT slice = range.firstSlice; slice < range.firstSlice + range.sliceCount; ++slice) {
        const UINT index = volume ? range.firstMip : D3D11CalcSubresource(range.firstMip, slice, core.mipLevels);
        Subresource& sub = core.subs[index];
        gl.beforeCpuWrite(core, index, !volume);
        uint8_t* base = volume ? sub.data() + slice * sub.slicePitch() : sub.overwrite();
        for (UINT row = 0; row < sub.rows; ++row)
            for (UINT x = 0; x < sub.width; ++x)
                std::memcpy(base + size_t(row) * sub.rowPitch + size_t(x) * elementBytes, element, elementBytes);
        gl.afterCpuWrite(core, index);
    }
}

// Raw and structured buffer views hold 32-bit words.
bool wordView(const UnorderedAccessView& view) {
    return view.range().core->dimension == D3D11_RESOURCE_DIMENSION_BUFFER &&
           (view.range().core->structureStride || formatInfo(view.range().format).typeless ||
            view.range().format == DXGI_FORMAT_UNKNOWN);
}

DXGI_FORMAT viewFormat(UnorderedAccessView& view) {
    D3D11_UNORDERED_ACCESS_VIEW_DESC desc{};
    view.GetDesc(&desc);
    return desc.Format;
}

} // namespace

void Context::ClearUnorderedAccessViewUint(ID3D11UnorderedAccessView* view, const UINT values[4]) {
    auto* target = dynamic_cast<UnorderedAccessView*>(view);
    if (!target || !values) {
        journalError("ClearUnorderedAccessViewUint: no view or no values");
        return;
    }
    uint8_t element[16] = {};
    UINT bytes = 4;
    const DXGI_FORMAT format = viewFormat(*target);
    if (wordView(*target)) {
        std::memcpy(element, &values[0], 4);
    } else if (encodeUintChannels(format, values, element)) {
        bytes = formatInfo(format).bytes;
    } else {
        journalWarning("ClearUnorderedAccessViewUint: format " + std::to_string(format) + " of " +
                       target->describe() + " is not encoded");
        return;
    }
    fillUnorderedView(device_.gl(), *target, element, bytes, true);
    markWorked(*target->range().core);
}

void Context::ClearUnorderedAccessViewFloat(ID3D11UnorderedAccessView* view, const FLOAT values[4]) {
    auto* target = dynamic_cast<UnorderedAccessView*>(view);
    if (!target || !values) {
        journalError("ClearUnorderedAccessViewFloat: no view or no values");
        return;
    }
    if (wordView(*target)) {
        journalError("ClearUnorderedAccessViewFloat: " + target->describe() +
                     " is a raw or structured buffer view; clear it with ClearUnorderedAccessViewUint");
        return;
    }
    const DXGI_FORMAT format = viewFormat(*target);
    uint8_t element[16] = {};
    if (!encodeColor(format, values, element)) {
        journalWarning("ClearUnorderedAccessViewFloat: format " + std::to_string(format) + " of " +
                       target->describe() + " is not encoded");
        return;
    }
    fillUnorderedView(device_.gl(), *target, element, formatInfo(format).bytes, false);
    markWorked(*target->range().core);
}

void Context::GenerateMips(ID3D11ShaderResourceView* view) {
    auto* source = dynamic_cast<ShaderResourceView*>(view);
    if (!source) {
        journalError("GenerateMips: no view");
        return;
    }
    const ViewRange& range = source->range();
    ResourceCore& core = *range.core;
    const UINT needed = D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE;
    if (!(core.miscFlags & D3D11_RESOURCE_MISC_GENERATE_MIPS) || (core.bindFlags & needed) != needed ||
        core.dimension == D3D11_RESOURCE_DIMENSION_BUFFER) {
        journalError("GenerateMips: " + core.child().describe() +
                     " was not made with GENERATE_MIPS and render-target and shader-resource binding");
        return;
    }
    const FormatInfo info = formatInfo(range.format);
    float probe[4];
    const uint8_t zero[16] = {};
    uint8_t scratch[16] = {};
    if (!decodeColor(range.format, zero, probe) || !encodeColor(range.format, probe, scratch)) {
        journalWarning("GenerateMips: format " + std::to_string(range.format) + " of " + source->describe() +
                       " is not filtered");
        return;
    }
    const bool volume = core.dimension == D3D11_RESOURCE_DIMENSION_TEXTURE3D;
    if (!volume && device_.gl().generateMips(view)) {
        markWorked(core);
        return;
    }
    const UINT firstSlice = volume ? 0 : range.firstSlice;
    const UINT slices = volume ? 1 : range.sliceCount;
    for (UINT slice = firstSlice; slice < firstSlice + slices; ++slice) {
        for (UINT mip = range.firstMip + 1; mip < range.firstMip + range.mipCount; ++mip) {
            const UINT inIndex = D3D11CalcSubresource(mip - 1, slice, core.mipLevels);
            const UINT outIndex = D3D11CalcSubresource(mip, slice, core.mipLevels);
            device_.gl().beforeCpuRead(core, inIndex);
            device_.gl().beforeCpuWrite(core, outIndex, true);
            device_.gl().afterCpuWrite(core, outIndex);
            Subresource& in = core.subs[inIndex];
            Subresource& out = core.subs[outIndex];
            const uint8_t* src = in.data();
            uint8_t* dst = out.overwrite();
            // A box filter over the 2x2x2 texels below each texel, clamped at odd edges.
            for (UINT z = 0; z < out.depth; ++z)
                for (UINT y = 0; y < out.height; ++y)
                    for (UINT x = 0; x < out.width; ++x) {
                        float sum[4] = {0, 0, 0, 0};
                        int taken = 0;
                        for (UINT dz = 0; dz < 2; ++dz)
                            for (UINT dy = 0; dy < 2; ++dy)
                                for (UINT dx = 0; dx < 2; ++dx) {
                                    const UINT sx = std::min(2 * x + dx, in.width - 1);
                                    const UINT sy = std::min(2 * y + dy, in.height - 1);
                                    const UINT sz = std::min(2 * z + dz, in.depth - 1);
                                    float texel[4];
                                    decodeColor(range.format,
                                                src + sz * in.slicePitch() + size_t(sy) * in.rowPitch +
                                                    size_t(sx) * info.bytes,
                                                texel);
                                    for (int c = 0; c < 4; ++c)
                                        sum[c] += texel[c];
                                    ++taken;
                                }
                        for (float& c : sum)
                            c /= static_cast<float>(taken);
                        encodeColor(range.format, sum,
                                    dst + z * out.slicePitch() + size_t(y) * out.rowPitch + size_t(x) * info.bytes);
                    }
        }
    }
    markWorked(core);
}

} // namespace plat::gfx
