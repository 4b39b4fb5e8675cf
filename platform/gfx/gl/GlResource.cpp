#include "gfx/gl/GlResource.h"

#include "gfx/Objects.h"
#include "gfx/gl/GlShared.h"
#include "gfx/gl/GlTextureViews.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

namespace plat::gfx::gl {

void GlResourceDelete::operator()(GlResource* resource) const {
    delete resource;
}

GlResource::GlResource(std::shared_ptr<GlShared> shared, ResourceCore& core)
    : shared_(std::move(shared)), core_(&core), buffer_(core.dimension == D3D11_RESOURCE_DIMENSION_BUFFER),
      gpuValid_(core.subs.size(), 0), cpuValid_(core.subs.size(), 1) {
    if (!buffer_)
        format_ = storageFormat(core.format, (core.bindFlags & D3D11_BIND_DEPTH_STENCIL) != 0);
}

GlResource::~GlResource() {
    shared_->removePending(this);
    if (name_)
        shared_->discard({buffer_ ? GlKind::Buffer : GlKind::Texture, name_, nullptr});
}

unsigned GlResource::mipOf(unsigned index) const {
    return index % core_->mipLevels;
}

unsigned GlResource::sliceOf(unsigned index) const {
    return core_->dimension == D3D11_RESOURCE_DIMENSION_TEXTURE3D ? 0 : index / core_->mipLevels;
}

GlResource::Region GlResource::copyRegionOf(unsigned index) const {
    Region r = regionOf(index);
    if (target_ == GL_TEXTURE_1D_ARRAY) {
        r.z = r.y;
        r.y = 0;
    }
    return r;
}

GlResource::Region GlResource::regionOf(unsigned index) const {
    const Subresource& sub = core_->subs[index];
    Region r;
    r.width = static_cast<int>(sub.width);
    r.height = static_cast<int>(sub.height);
    r.depth = static_cast<int>(sub.depth);
    const int slice = static_cast<int>(sliceOf(index));
    if (target_ == GL_TEXTURE_1D_ARRAY)
        r.y = slice;
    else if (target_ != GL_TEXTURE_1D && target_ != GL_TEXTURE_2D && target_ != GL_TEXTURE_3D)
        r.z = slice;
    return r;
}

void GlResource::realise() {
    if (name_)
        return;
    shared_->removePending(this);
    createObject();
}

void GlResource::realiseQueued() {
    if (!name_)
        createObject();
    for (unsigned index = 0; index < gpuValid_.size(); ++index)
        if (!gpuValid_[index]) {
            upload(index);
            gpuValid_[index] = 1;
        }
}

void GlResource::createObject() {
    ResourceCore& core = *core_;
    if (buffer_) {
        target_ = GL_ARRAY_BUFFER;
        glCreateBuffers(1, &name_);
        glNamedBufferStorage(name_, core.width, nullptr, GL_DYNAMIC_STORAGE_BIT);
    } else if (core.dimension == D3D11_RESOURCE_DIMENSION_TEXTURE1D) {
        target_ = core.arraySize > 1 ? GL_TEXTURE_1D_ARRAY : GL_TEXTURE_1D;
        glCreateTextures(target_, 1, &name_);
        if (target_ == GL_TEXTURE_1D)
            glTextureStorage1D(name_, core.mipLevels, format_.internal, core.width);
        else
            glTextureStorage2D(name_, core.mipLevels, format_.internal, core.width, core.arraySize);
    } else if (core.dimension == D3D11_RESOURCE_DIMENSION_TEXTURE3D) {
        target_ = GL_TEXTURE_3D;
        glCreateTextures(target_, 1, &name_);
        glTextureStorage3D(name_, core.mipLevels, format_.internal, core.width, core.height, core.depth);
    } else {
        const bool cube = core.miscFlags & D3D11_RESOURCE_MISC_TEXTURECUBE;
        if (cube)
            target_ = core.arraySize == 6 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_CUBE_MAP_ARRAY;
        else
            target_ = core.arraySize > 1 ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
        glCreateTextures(target_, 1, &name_);
        if (target_ == GL_TEXTURE_2D || target_ == GL_TEXTURE_CUBE_MAP)
            glTextureStorage2D(name_, core.mipLevels, format_.internal, core.width, core.height);
        else
            glTextureStorage3D(name_, core.mipLevels, format_.internal, core.width, core.height, core.arraySize);
    }
    if (!buffer_)
        nearestWithoutSampler(name_);
    std::fill(gpuValid_.begin(), gpuValid_.end(), 0);
}

void GlResource::makeGpuCurrent() {
    realise();
    for (unsigned index = 0; index < gpuValid_.size(); ++index)
        if (!gpuValid_[index])
            makeGpuCurrent(index);
}

void GlResource::makeGpuCurrent(unsigned index) {
    realise();
    if (gpuValid_[index])
        return;
    upload(index);
    gpuValid_[index] = 1;
}

void GlResource::makeCpuCurrent(unsigned index) {
    if (cpuValid_[index])
        return;
    download(index);
    cpuValid_[index] = 1;
}

void GlResource::beforeCpuWrite(unsigned index, bool whole) {
    if (!whole)
        makeCpuCurrent(index);
}

void GlResource::cpuWrote(unsigned index) {
    cpuValid_[index] = 1;
    gpuValid_[index] = 0;
}

void GlResource::gpuWillOverwrite(unsigned index) {
    realise();
    gpuValid_[index] = 1;
}

void GlResource::gpuWrote(unsigned index) {
    gpuValid_[index] = 1;
    cpuValid_[index] = 0;
}

bool GlResource::allGpuCurrent() const {
    return name_ && std::all_of(gpuValid_.begin(), gpuValid_.end(), [](unsigned char v) { return v != 0; });
}

bool GlResource::allCpuCurrent() const {
    return std::all_of(cpuValid_.begin(), cpuValid_.end(), [](unsigned char v) { return v != 0; });
}

namespace {

// The subresource's bytes without row padding (slice after slice for 3D mips).
std::vector<uint8_t> tightCopy(const Subresource& sub) {
    std::vector<uint8_t> tight(size_t(sub.rowBytes) * sub.rows * sub.depth, 0);
    if (sub.allocated())
        for (UINT z = 0; z < sub.depth; ++z)
            for (UINT row = 0; row < sub.rows; ++row)
                std::memcpy(tight.data() + (size_t(z) * sub.rows + row) * sub.rowBytes,
                            sub.bytes.data() + z * sub.slicePitch() + size_t(row) * sub.rowPitch, sub.rowBytes);
    return tight;
}

} // namespace

void GlResource::upload(unsigned index) {
    Subresource& sub = core_->subs[index];
    if (buffer_) {
        if (sub.allocated())
            glNamedBufferSubData(name_, 0, sub.size(), sub.bytes.data());
        else
            glClearNamedBufferSubData(name_, GL_R8, 0, sub.size(), GL_RED, GL_UNSIGNED_BYTE, nullptr);
        return;
    }
    const GLint mip = static_cast<GLint>(mipOf(index));
    const Region r = regionOf(index);
    if (!sub.allocated() && !format_.compressed) {
        glClearTexSubImage(name_, mip, r.x, r.y, r.z, r.width, r.height, r.depth, format_.format, format_.type,
                           nullptr);
        return;
    }
    std::vector<uint8_t> tight = tightCopy(sub);
    if (format_.rotateDepthStencil)
        depthStencilToGl(tight.data(), tight.size() / 4);
    const GLsizei size = static_cast<GLsizei>(tight.size());
    switch (target_) {
    case GL_TEXTURE_1D:
        glTextureSubImage1D(name_, mip, r.x, r.width, format_.format, format_.type, tight.data());
        break;
    case GL_TEXTURE_1D_ARRAY:
    case GL_TEXTURE_2D:
        if (format_.compressed)
            glCompressedTextureSubImage2D(name_, mip, r.x, r.y, r.width, r.height, format_.internal, size, tight.data());
        else
            glTextureSubImage2D(name_, mip, r.x, r.y, r.width, r.height, format_.format, format_.type, tight.data());
        break;
    default:
        if (format_.compressed)
            glCompressedTextureSubImage3D(name_, mip, r.x, r.y, r.z, r.width, r.height, r.depth, format_.internal, size,
                                          tight.data());
        else
            glTextureSubImage3D(name_, mip, r.x, r.y, r.z, r.width, r.height, r.depth, format_.format, format_.type,
                                tight.data());
        break;
    }
}

void GlResource::download(unsigned index) {
    Subresource& sub = core_->subs[index];
    if (buffer_) {
        glGetNamedBufferSubData(name_, 0, sub.size(), sub.data());
        return;
    }
    std::vector<uint8_t> tight(size_t(sub.rowBytes) * sub.rows * sub.depth);
    const GLint mip = static_cast<GLint>(mipOf(index));
    const Region r = regionOf(index);
    const GLsizei size = static_cast<GLsizei>(tight.size());
    if (format_.compressed)
        glGetCompressedTextureSubImage(name_, mip, r.x, r.y, r.z, r.width, r.height, r.depth, size, tight.data());
    else
        glGetTextureSubImage(name_, mip, r.x, r.y, r.z, r.width, r.height, r.depth, format_.format, format_.type, size,
                             tight.data());
    if (format_.rotateDepthStencil)
        depthStencilFromGl(tight.data(), tight.size() / 4);
    uint8_t* out = sub.data();
    for (UINT z = 0; z < sub.depth; ++z)
        for (UINT row = 0; row < sub.rows; ++row)
            std::memcpy(out + z * sub.slicePitch() + size_t(row) * sub.rowPitch,
                        tight.data() + (size_t(z) * sub.rows + row) * sub.rowBytes, sub.rowBytes);
}

} // namespace plat::gfx::gl
