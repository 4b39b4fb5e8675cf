#include "gfx/gl/GlSamplerCache.h"

#include "gfx/gl/GlStateCache.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace plat::gfx::gl {

namespace {

GLenum wrap(D3D11_TEXTURE_ADDRESS_MODE mode) {
    switch (mode) {
    case D3D11_TEXTURE_ADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3D11_TEXTURE_ADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3D11_TEXTURE_ADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3D11_TEXTURE_ADDRESS_MIRROR_ONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

D3D11_SAMPLER_DESC defaultSampler() {
    D3D11_SAMPLER_DESC d{};
    d.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    d.AddressU = d.AddressV = d.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    d.MaxAnisotropy = 1;
    d.ComparisonFunc = D3D11_COMPARISON_NEVER;
    d.BorderColor[0] = d.BorderColor[1] = d.BorderColor[2] = d.BorderColor[3] = 1.0f;
    d.MinLOD = -3.402823466e+38f;
    d.MaxLOD = 3.402823466e+38f;
    return d;
}

} // namespace

unsigned GlSamplerCache::get(const D3D11_SAMPLER_DESC* desc) {
    const D3D11_SAMPLER_DESC d = desc ? *desc : defaultSampler();
    const std::string key(reinterpret_cast<const char*>(&d), sizeof d);
    auto found = samplers_.find(key);
    if (found != samplers_.end())
        return found->second;
    GLuint sampler = 0;
    glCreateSamplers(1, &sampler);
    // Filter bits: mip linear 0x1, mag linear 0x4, min linear 0x10, anisotropic 0x40,
    // comparison 0x80 (minimum/maximum reductions are taken as plain filtering).
    const UINT filter = static_cast<UINT>(d.Filter);
    const bool anisotropic = (filter & 0x40) != 0;
    const bool mipLinear = anisotropic || (filter & 0x1);
    const bool magLinear = anisotropic || (filter & 0x4);
    const bool minLinear = anisotropic || (filter & 0x10);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                        minLinear ? (mipLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                                  : (mipLinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST));
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap(d.AddressU));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap(d.AddressV));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, wrap(d.AddressW));
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, d.MipLODBias);
    if (anisotropic)
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY, static_cast<float>(std::clamp(d.MaxAnisotropy, 1u, 16u)));
    if (filter & 0x80) {
        glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_FUNC, comparisonFunc(d.ComparisonFunc));
    }
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, d.BorderColor);
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, d.MinLOD);
    glSamplerParameterf(sampler, GL_TEXTURE_MAX_LOD, d.MaxLOD);
    samplers_.emplace(key, sampler);
    return sampler;
}

void GlSamplerCache::clear() {
    for (auto& entry : samplers_)
        glDeleteSamplers(1, &entry.second);
    samplers_.clear();
}

} // namespace plat::gfx::gl
