#include "gfx/gl/GlResource.h"

#include "gfx/Objects.h"
#include "gfx/gl/GlBufferRing.h"
#include "gfx/gl/GlShared.h"
#include "gfx/gl/GlTextureViews.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

namespace plat::gfx::gl {

void GlResourceDelete::operator()(GlResource* resource) const {
    delete resource;
}

GlResource::GlResource(std::shared_ptr<GlShared> shared, ResourceCore& core, GlFenceTimeline* fences,
                       size_t alignment)
    : shared_(std::move(shared)), core_(&core), buffer_(core.dimension == D3D11_RESOURCE_DIMENSION_BUFFER),
      gpuValid_(core.subs.size(), 0), cpuValid_(core.subs.size(), 1) {
    if (!buffer_)
        format_ = storageFormat(core.format, (core.bindFlags & D3D11_BIND_DEPTH_STENCIL) != 0);
    else if (fences && core.usage == D3D11_USAGE_DYNAMIC)
        ring_ = std::make_unique<GlBufferRing>(shared_, *fences, core.width, alignment);
}

GlResource::~GlResource() {
    shared_->removePending(this);
    if (name_ && !ring_) // the ring gives back its own buffer
        shared_->discard({buffer_ ? GlKind::Buffer : GlKind::Texture, name_, nullptr});
}

size_t GlResource::offset() const {
    return ring_ ? ring_->offset() : 0;
}

uint8_t* GlResource::mapRing(bool discard) {
    if (!ring_)
        return nullptr;
    realise();
    if (!ring_->data())
        return nullptr;
    if (discard) {
        ring_->discard();
        name_ = ring_->name();
    } else {
        makeGpuCurrent(0);
    }
    gpuValid_[0] = 1;
    ringMapped_ = true;
    return ring_->data();
}

bool GlResource::unmapRing() {
    if (!ringMapped_)
        return false;
    ringMapped_ = false;
    cpuValid_[0] = 0;
    return true;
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
    if (ring_) {
        target_ = GL_ARRAY_BUFFER;
        ring_->create();
        name_ = ring_->name();
    } else if (buffer_) {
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
    if (!buffer_) {
        nearestWithoutSampler(name_);
        if (format_.read != GlRead::Stored)
            readAs(name_, format_.read);
    }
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

// The subresource's bytes without row padding (slice after slice for 3D mips); zeros when
// it has no memory yet.
std::vector<uint8_t> tightCopy(const Subresource& sub) {
    if (!sub.allocated())
        return std::vector<uint8_t>(size_t(sub.rowBytes) * sub.rows * sub.depth, 0);
    std::vector<uint8_t> tight;
    tight.reserve(size_t(sub.rowBytes) * sub.rows * sub.depth);
    for (UINT z = 0; z < sub.depth; ++z)
        for (UINT row = 0; row < sub.rows; ++row) {
            const uint8_t* from = sub.bytes.data() + z * sub.slicePitch() + size_t(row) * sub.rowPitch;
            tight.insert(tight.end(), from, from + sub.rowBytes);
        }
    return tight;
}

// GL's pixel-store lengths, in elements, for rows of `pitch` bytes (0: tight rows).
struct RowLengths {
    RowLengths(GLenum rowLength, GLenum imageHeight, GLint elements, GLint rows)
        : rowLength_(rowLength), imageHeight_(imageHeight) {
        glPixelStorei(rowLength_, elements);
        glPixelStorei(imageHeight_, rows);
    }
    ~RowLengths() {
        glPixelStorei(rowLength_, 0);
        glPixelStorei(imageHeight_, 0);
    }
    RowLengths(const RowLengths&) = delete;
    RowLengths& operator=(const RowLengths&) = delete;

private:
    GLenum rowLength_, imageHeight_;
};

} // namespace

UINT GlResource::texelBytes() const {
    return formatInfo(core_->format).bytes;
}

bool GlResource::movesRowsOf(const Subresource& sub) const {
    if (buffer_ || format_.compressed)
        return sub.rowPitch == sub.rowBytes;
    const UINT texel = texelBytes();
    return texel != 0 && sub.rowPitch % texel == 0;
}

void GlResource::upload(unsigned index) {
    Subresource& sub = core_->subs[index];
    if (ring_ && ring_->data()) {
        // Into a fresh region: the GPU may still read the current one.
        ring_->discard();
        name_ = ring_->name();
        if (sub.allocated())
            std::memcpy(ring_->data(), sub.bytes.data(), sub.size());
        else
            std::memset(ring_->data(), 0, sub.size());
        return;
    }
    if (buffer_) {
        if (sub.allocated())
            glNamedBufferSubData(name_, GLintptr(offset()), sub.size(), sub.bytes.data());
        else
            glClearNamedBufferSubData(name_, GL_R8, GLintptr(offset()), sub.size(), GL_RED, GL_UNSIGNED_BYTE,
                                      nullptr);
        return;
    }
    const GLint mip = static_cast<GLint>(mipOf(index));
    const Region r = regionOf(index);
    if (!sub.allocated() && !format_.compressed) {
        glClearTexSubImage(name_, mip, r.x, r.y, r.z, r.width, r.height, r.depth, format_.format, format_.type,
                           nullptr);
        return;
    }
    if (format_.blocks) {
        uploadDecoded(index);
        return;
    }
    // The stored rows go to GL as they are unless their elements need rewriting.
    std::vector<uint8_t> tight;
    const uint8_t* pixels = sub.bytes.data();
    GLsizei size = static_cast<GLsizei>(sub.size());
    GLint rowLength = 0, imageHeight = 0;
    if (sub.allocated() && !format_.rotateDepthStencil && movesRowsOf(sub)) {
        if (sub.rowPitch != sub.rowBytes) {
            rowLength = static_cast<GLint>(sub.rowPitch / texelBytes());
            imageHeight = static_cast<GLint>(sub.rows);
        }
    } else {
        tight = tightCopy(sub);
        if (format_.rotateDepthStencil)
            depthStencilToGl(tight.data(), tight.size() / 4);
        pixels = tight.data();
        size = static_cast<GLsizei>(tight.size());
    }
    RowLengths lengths(GL_UNPACK_ROW_LENGTH, GL_UNPACK_IMAGE_HEIGHT, rowLength, imageHeight);
    switch (target_) {
    case GL_TEXTURE_1D:
        glTextureSubImage1D(name_, mip, r.x, r.width, format_.format, format_.type, pixels);
        break;
    case GL_TEXTURE_1D_ARRAY:
    case GL_TEXTURE_2D:
        if (format_.compressed)
            glCompressedTextureSubImage2D(name_, mip, r.x, r.y, r.width, r.height, format_.internal, size, pixels);
        else
            glTextureSubImage2D(name_, mip, r.x, r.y, r.width, r.height, format_.format, format_.type, pixels);
        break;
    default:
        if (format_.compressed)
            glCompressedTextureSubImage3D(name_, mip, r.x, r.y, r.z, r.width, r.height, r.depth, format_.internal, size,
                                          pixels);
        else
            glTextureSubImage3D(name_, mip, r.x, r.y, r.z, r.width, r.height, r.depth, format_.format, format_.type,
                                pixels);
        break;
    }
}

// GL decodes the blocks in a texture of their own; its texels go to the storage.
void GlResource::uploadDecoded(unsigned index) {
    const Subresource& sub = core_->subs[index];
    const std::vector<uint8_t> blocks = tightCopy(sub);
    const Region r = regionOf(index);
    GLuint scratch = 0;
    glCreateTextures(GL_TEXTURE_2D_ARRAY, 1, &scratch);
    glTextureStorage3D(scratch, 1, format_.blocks, r.width, r.height, r.depth);
    glCompressedTextureSubImage3D(scratch, 0, 0, 0, 0, r.width, r.height, r.depth, format_.blocks,
                                  static_cast<GLsizei>(blocks.size()), blocks.data());
    std::vector<uint8_t> texels(size_t(4) * size_t(r.width) * size_t(r.height) * size_t(r.depth));
    glGetTextureSubImage(scratch, 0, 0, 0, 0, r.width, r.height, r.depth, format_.format, format_.type,
                         static_cast<GLsizei>(texels.size()), texels.data());
    glDeleteTextures(1, &scratch);
    const GLint mip = static_cast<GLint>(mipOf(index));
    if (target_ == GL_TEXTURE_2D)
        glTextureSubImage2D(name_, mip, r.x, r.y, r.width, r.height, format_.format, format_.type, texels.data());
    else
        glTextureSubImage3D(name_, mip, r.x, r.y, r.z, r.width, r.height, r.depth, format_.format, format_.type,
                            texels.data());
}

void GlResource::readInto(unsigned index, const D3D11_BOX& box, Subresource& out, UINT outX, UINT outY, UINT outZ,
                          bool whole) {
    uint8_t* base = whole ? out.overwrite() : out.data();
    if (buffer_) {
        glGetNamedBufferSubData(name_, GLintptr(offset() + box.left), box.right - box.left, base + outX);
        return;
    }
    const UINT texel = texelBytes();
    const size_t offset = outZ * out.slicePitch() + size_t(outY) * out.rowPitch + size_t(outX) * texel;
    const GLsizei width = static_cast<GLsizei>(box.right - box.left), height = static_cast<GLsizei>(box.bottom - box.top),
                  depth = static_cast<GLsizei>(box.back - box.front);
    const Region r = regionOf(index);
    {
        RowLengths lengths(GL_PACK_ROW_LENGTH, GL_PACK_IMAGE_HEIGHT, static_cast<GLint>(out.rowPitch / texel),
                           static_cast<GLint>(out.rows));
        glGetTextureSubImage(name_, static_cast<GLint>(mipOf(index)), r.x + static_cast<GLint>(box.left),
                             r.y + static_cast<GLint>(box.top), r.z + static_cast<GLint>(box.front), width, height,
                             depth, format_.format, format_.type, static_cast<GLsizei>(out.size() - offset),
                             base + offset);
    }
    if (format_.rotateDepthStencil)
        for (GLsizei z = 0; z < depth; ++z)
            for (GLsizei row = 0; row < height; ++row)
                depthStencilFromGl(base + offset + z * out.slicePitch() + size_t(row) * out.rowPitch, width);
}

void GlResource::download(unsigned index) {
    if (format_.blocks)
        return; // never GPU-written: the CPU copy stays current
    Subresource& sub = core_->subs[index];
    if (!format_.compressed && movesRowsOf(sub)) {
        const D3D11_BOX box{0, 0, 0, sub.width, sub.height, sub.depth};
        readInto(index, box, sub, 0, 0, 0, true);
        return;
    }
    ByteStore tight(size_t(sub.rowBytes) * sub.rows * sub.depth); // GL writes every byte
    const Region r = regionOf(index);
    const GLint mip = static_cast<GLint>(mipOf(index));
    const GLsizei size = static_cast<GLsizei>(tight.size());
    uint8_t* bytes = tight.data();
    if (format_.compressed)
        glGetCompressedTextureSubImage(name_, mip, r.x, r.y, r.z, r.width, r.height, r.depth, size, bytes);
    else
        glGetTextureSubImage(name_, mip, r.x, r.y, r.z, r.width, r.height, r.depth, format_.format, format_.type, size,
                             bytes);
    if (format_.rotateDepthStencil)
        depthStencilFromGl(bytes, size_t(size) / 4);
    uint8_t* out = sub.overwrite();
    for (UINT z = 0; z < sub.depth; ++z)
        for (UINT row = 0; row < sub.rows; ++row)
            std::memcpy(out + z * sub.slicePitch() + size_t(row) * sub.rowPitch,
                        bytes + (size_t(z) * sub.rows + row) * sub.rowBytes, sub.rowBytes);
}

} // namespace plat::gfx::gl
