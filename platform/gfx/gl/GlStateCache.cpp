#include "gfx/gl/GlStateCache.h"

#include "gfx/Objects.h"

#include <epoxy/gl.h>

#include <cstring>
#include <utility>

namespace plat::gfx::gl {

namespace {

GLenum blendFactor(D3D11_BLEND b) {
    switch (b) {
    case D3D11_BLEND_ZERO: return GL_ZERO;
    case D3D11_BLEND_ONE: return GL_ONE;
    case D3D11_BLEND_SRC_COLOR: return GL_SRC_COLOR;
    case D3D11_BLEND_INV_SRC_COLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3D11_BLEND_SRC_ALPHA: return GL_SRC_ALPHA;
    case D3D11_BLEND_INV_SRC_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3D11_BLEND_DEST_ALPHA: return GL_DST_ALPHA;
    case D3D11_BLEND_INV_DEST_ALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3D11_BLEND_DEST_COLOR: return GL_DST_COLOR;
    case D3D11_BLEND_INV_DEST_COLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3D11_BLEND_SRC_ALPHA_SAT: return GL_SRC_ALPHA_SATURATE;
    case D3D11_BLEND_BLEND_FACTOR: return GL_CONSTANT_COLOR;
    case D3D11_BLEND_INV_BLEND_FACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    case D3D11_BLEND_SRC1_COLOR: return GL_SRC1_COLOR;
    case D3D11_BLEND_INV_SRC1_COLOR: return GL_ONE_MINUS_SRC1_COLOR;
    case D3D11_BLEND_SRC1_ALPHA: return GL_SRC1_ALPHA;
    case D3D11_BLEND_INV_SRC1_ALPHA: return GL_ONE_MINUS_SRC1_ALPHA;
    default: return GL_ONE;
    }
}

GLenum blendOp(D3D11_BLEND_OP op) {
    switch (op) {
    case D3D11_BLEND_OP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3D11_BLEND_OP_REV_SUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3D11_BLEND_OP_MIN: return GL_MIN;
    case D3D11_BLEND_OP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLenum stencilOp(D3D11_STENCIL_OP op) {
    switch (op) {
    case D3D11_STENCIL_OP_ZERO: return GL_ZERO;
    case D3D11_STENCIL_OP_REPLACE: return GL_REPLACE;
    case D3D11_STENCIL_OP_INCR_SAT: return GL_INCR;
    case D3D11_STENCIL_OP_DECR_SAT: return GL_DECR;
    case D3D11_STENCIL_OP_INVERT: return GL_INVERT;
    case D3D11_STENCIL_OP_INCR: return GL_INCR_WRAP;
    case D3D11_STENCIL_OP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

void enable(GLenum cap, bool on) {
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

template <class T>
bool same(bool known, const T& a, const T& b) {
    return known && std::memcmp(&a, &b, sizeof(T)) == 0;
}

} // namespace

GLenum comparisonFunc(D3D11_COMPARISON_FUNC f) {
    switch (f) {
    case D3D11_COMPARISON_NEVER: return GL_NEVER;
    case D3D11_COMPARISON_LESS: return GL_LESS;
    case D3D11_COMPARISON_EQUAL: return GL_EQUAL;
    case D3D11_COMPARISON_LESS_EQUAL: return GL_LEQUAL;
    case D3D11_COMPARISON_GREATER: return GL_GREATER;
    case D3D11_COMPARISON_NOT_EQUAL: return GL_NOTEQUAL;
    case D3D11_COMPARISON_GREATER_EQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

void GlStateCache::applyRasterizer(const D3D11_RASTERIZER_DESC* desc) {
    const D3D11_RASTERIZER_DESC d = desc ? *desc : defaultRasterizerDesc();
    if (same(known_ && rasterizerKnown_, d, rasterizer_))
        return;
    enable(GL_CULL_FACE, d.CullMode != D3D11_CULL_NONE);
    glCullFace(d.CullMode == D3D11_CULL_FRONT ? GL_FRONT : GL_BACK);
    glFrontFace(d.FrontCounterClockwise ? GL_CCW : GL_CW);
    glPolygonMode(GL_FRONT_AND_BACK, d.FillMode == D3D11_FILL_WIREFRAME ? GL_LINE : GL_FILL);
    const bool bias = d.DepthBias != 0 || d.SlopeScaledDepthBias != 0.0f;
    enable(GL_POLYGON_OFFSET_FILL, bias);
    enable(GL_POLYGON_OFFSET_LINE, bias);
    if (bias) {
        if (epoxy_has_gl_extension("GL_ARB_polygon_offset_clamp"))
            glPolygonOffsetClamp(d.SlopeScaledDepthBias, static_cast<float>(d.DepthBias), d.DepthBiasClamp);
        else
            glPolygonOffset(d.SlopeScaledDepthBias, static_cast<float>(d.DepthBias));
    }
    enable(GL_DEPTH_CLAMP, !d.DepthClipEnable);
    enable(GL_SCISSOR_TEST, d.ScissorEnable);
    enable(GL_LINE_SMOOTH, d.AntialiasedLineEnable && !d.MultisampleEnable);
    rasterizer_ = d;
    rasterizerKnown_ = true;
    known_ = true;
}

void GlStateCache::applyBlend(const D3D11_BLEND_DESC* desc, const FLOAT factor[4], UINT sampleMask,
                              unsigned targets) {
    const D3D11_BLEND_DESC d = desc ? *desc : defaultBlendDesc();
    const FLOAT white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const FLOAT* f = factor ? factor : white;
    targets &= 0xFFu;
    if (!same(known_ && blendKnown_, d, blend_) || targets != targets_) {
        enable(GL_SAMPLE_ALPHA_TO_COVERAGE, d.AlphaToCoverageEnable);
        for (GLuint i = 0; i < 8; ++i) {
            const D3D11_RENDER_TARGET_BLEND_DESC& rt = d.RenderTarget[d.IndependentBlendEnable ? i : 0];
            if (rt.BlendEnable)
                glEnablei(GL_BLEND, i);
            else
                glDisablei(GL_BLEND, i);
            glBlendFuncSeparatei(i, blendFactor(rt.SrcBlend), blendFactor(rt.DestBlend), blendFactor(rt.SrcBlendAlpha),
                                 blendFactor(rt.DestBlendAlpha));
            glBlendEquationSeparatei(i, blendOp(rt.BlendOp), blendOp(rt.BlendOpAlpha));
            const UINT8 m = (targets & (1u << i)) ? rt.RenderTargetWriteMask : 0;
            glColorMaski(i, (m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0);
        }
        blend_ = d;
        targets_ = targets;
    }
    if (!(known_ && blendKnown_ && std::memcmp(f, factor_, sizeof factor_) == 0)) {
        glBlendColor(f[0], f[1], f[2], f[3]);
        std::memcpy(factor_, f, sizeof factor_);
    }
    if (!(known_ && blendKnown_ && sampleMask == sampleMask_)) {
        enable(GL_SAMPLE_MASK, sampleMask != 0xFFFFFFFFu);
        glSampleMaski(0, sampleMask);
        sampleMask_ = sampleMask;
    }
    blendKnown_ = true;
    known_ = true;
}

void GlStateCache::applyDepthStencil(const D3D11_DEPTH_STENCIL_DESC* desc, UINT stencilRef) {
    const D3D11_DEPTH_STENCIL_DESC d = desc ? *desc : defaultDepthStencilDesc();
    if (same(known_ && depthKnown_, d, depthStencil_) && stencilRef == stencilRef_)
        return;
    enable(GL_DEPTH_TEST, d.DepthEnable);
    glDepthMask(d.DepthWriteMask == D3D11_DEPTH_WRITE_MASK_ALL ? GL_TRUE : GL_FALSE);
    glDepthFunc(comparisonFunc(d.DepthFunc));
    enable(GL_STENCIL_TEST, d.StencilEnable);
    const std::pair<GLenum, const D3D11_DEPTH_STENCILOP_DESC*> faces[] = {{GL_FRONT, &d.FrontFace},
                                                                         {GL_BACK, &d.BackFace}};
    for (const auto& face : faces) {
        glStencilFuncSeparate(face.first, comparisonFunc(face.second->StencilFunc), static_cast<GLint>(stencilRef),
                              d.StencilReadMask);
        glStencilOpSeparate(face.first, stencilOp(face.second->StencilFailOp), stencilOp(face.second->StencilDepthFailOp),
                            stencilOp(face.second->StencilPassOp));
    }
    glStencilMaskSeparate(GL_FRONT_AND_BACK, d.StencilWriteMask);
    depthStencil_ = d;
    stencilRef_ = stencilRef;
    depthKnown_ = true;
    known_ = true;
}

} // namespace plat::gfx::gl
