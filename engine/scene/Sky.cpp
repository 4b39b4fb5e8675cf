#include "engine/scene/Sky.h"

#include "engine/core/FS.h"
#include "engine/core/Log.h"
#include "engine/render/Graphics.h"
#include "engine/render/LogHRESULT.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/ResourceLock.h"
#include "engine/scene/Camera.h"
#include "engine/scene/VCacheOpt.h"

#include <plat/d3dxmath.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace QNL {

namespace {

constexpr int domeDepth = 4;
constexpr float sameVertexDistance = 1e-6f;
constexpr float sunMoved = 1.0000001e-6f;
constexpr float blurTurn = 0.9996f;
constexpr float ambientChange = 0.02f;
constexpr uint32_t skyConstantSlot = 3;
constexpr uint32_t blurConstantSlot = 6;
constexpr uint32_t skyCubeTextureSlot = 5;
constexpr int faceCount = 6;

// The camera of face f looks from the origin at faceTarget[f] with faceUp[f].
const D3DXVECTOR3 faceTarget[faceCount] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                           {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
const D3DXVECTOR3 faceUp[faceCount] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};

D3DXVECTOR3 skyNormalised(const D3DXVECTOR3& v) {
    return v * (1.0f / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
}

float skyHalfToFloat(uint16_t half) {
    const uint32_t sign = (half >> 15) & 1u, exponent = (half >> 10) & 0x1Fu, mantissa = half & 0x3FFu;
    float value;
    if (exponent == 0)
        value = std::ldexp(static_cast<float>(mantissa), -24);
    else if (exponent == 31)
        value = mantissa ? NAN : INFINITY;
    else
        value = std::ldexp(static_cast<float>(mantissa | 0x400u), static_cast<int>(exponent) - 25);
    return sign ? -value : value;
}

D3D11_TEXTURE2D_DESC skyCubeDesc(uint32_t mips) {
    D3D11_TEXTURE2D_DESC d{};
    d.Width = Sky::cubeSize;
    d.Height = Sky::cubeSize;
    d.MipLevels = mips;
    d.ArraySize = faceCount;
    d.Format = DXGI_FORMAT_R16G16B16A16_FLOAT;
    d.SampleDesc.Count = 1;
    d.Usage = D3D11_USAGE_DEFAULT;
    d.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    d.MiscFlags = D3D11_RESOURCE_MISC_TEXTURECUBE;
    return d;
}

class DomeBuilder {
public:
    DomeBuilder(std::vector<D3DXVECTOR3>& vertices, std::vector<int32_t>& indices)
        : vertices_(vertices), indices_(indices) {}

    void subdivide(const D3DXVECTOR3& p1, const D3DXVECTOR3& p2, const D3DXVECTOR3& p3, int depth) {
        if (depth == 0) {
            for (const D3DXVECTOR3* p : {&p1, &p2, &p3})
                indices_.push_back(indexOf(*p));
            return;
        }
        const D3DXVECTOR3 m12 = skyNormalised((p1 + p2) * 0.5f);
        const D3DXVECTOR3 m23 = skyNormalised((p3 + p2) * 0.5f);
        const D3DXVECTOR3 m31 = skyNormalised((p3 + p1) * 0.5f);
        subdivide(p1, m12, m31, depth - 1);
        subdivide(p2, m23, m12, depth - 1);
        subdivide(p3, m31, m23, depth - 1);
        subdivide(m12, m23, m31, depth - 1);
    }

private:
    int32_t indexOf(const D3DXVECTOR3& p) {
        for (size_t i = 0; i < vertices_.size(); ++i) {
            const D3DXVECTOR3 d = vertices_[i] - p;
            if (d.x * d.x + d.y * d.y + d.z * d.z < sameVertexDistance)
                return static_cast<int32_t>(i);
        }
        vertices_.push_back(p);
        return static_cast<int32_t>(vertices_.size() - 1);
    }

    std::vector<D3DXVECTOR3>& vertices_;
    std::vector<int32_t>& indices_;
};

} // namespace

Sky::Sky() {
    init();
    m_ambientColor = D3DXVECTOR4(0.25f, 0.25f, 0.25f, 1.0f);
    m_fogColor = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
}

void Sky::buildDome() {
    const D3DXVECTOR3 top(0, 1, 0), a(1, 0, 0), b(0, 0, 1), c(-1, 0, 0), d(0, 0, -1);
    DomeBuilder dome(m_vertices, m_indices);
    dome.subdivide(top, a, b, domeDepth);
    dome.subdivide(top, b, c, domeDepth);
    dome.subdivide(top, c, d, domeDepth);
    dome.subdivide(top, d, a, domeDepth);
}

void Sky::init() {
    QLOG(0) << "Sky::init()";
    Graphics* graphics = Graphics::getInstance();
    buildDome();
    m_indexCount = static_cast<int32_t>(m_indices.size());
    VCacheOpt::optimize(m_indices.data(), m_indexCount / 3);
    QLOG(0) << " Sky indices count = " << m_indexCount;
    m_indexBuffer =
        graphics->CreateStaticIndexBuffer(m_indices.data(), static_cast<uint32_t>(m_indexCount), 4);
    if (m_indexBuffer)
        m_indexBuffer->setDebugName("Sky indices");

    std::vector<D3DXVECTOR4> points;
    points.reserve(m_vertices.size());
    for (D3DXVECTOR3& v : m_vertices) {
        v = skyNormalised(v);
        points.emplace_back(v.x, v.y, v.z, 1.0f);
    }
    m_vertexBuffer =
        graphics->CreateStaticVertexBuffer(points.data(), static_cast<uint32_t>(points.size()), 16);
    if (m_vertexBuffer)
        m_vertexBuffer->setDebugName("Sky verts");
    QLOG(0) << " Sky vertices count = " << m_vertices.size();

    const std::string source = FS::readFile(L"shaders/sky.hlsl").toString();
    m_psSky = graphics->CreatePixelShader(source, "SkyBox PS", "PSSky", "ps_4_0");
    m_vsSky = graphics->CreateVertexShader(source, "SkyBox VS", "VSSky", "vs_4_0");
    static const D3D11_INPUT_ELEMENT_DESC domeLayout[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0}};
    if (!m_vsSky || !m_vsSky->overrideLayout(domeLayout, 1))
        QLOG_STOP << "m_vsSky overrideLayout failed";
    m_psSkyBlur = graphics->CreatePixelShader(source, "SkyBox PS Blur", "PSSkyBlur", "ps_4_0");
    m_vsSkyBlur = graphics->CreateVertexShader(source, "SkyBox VS Blur", "VSSkyBlur", "vs_4_0");
    if (!m_psSkyBlur || !m_vsSkyBlur)
        QLOG_STOP << "Sky blur shaders missing";

    m_skyCube = graphics->CreateTexture(skyCubeDesc(1), nullptr);
    m_skyCubeBlurred = graphics->CreateTexture(skyCubeDesc(mipLevels), nullptr);
    D3D11_TEXTURE2D_DESC readback{};
    readback.Width = cubeSize * faceCount;
    readback.Height = cubeSize;
    readback.MipLevels = 1;
    readback.ArraySize = 1;
    readback.Format = DXGI_FORMAT_R16G16B16A16_FLOAT;
    readback.SampleDesc.Count = 1;
    readback.Usage = D3D11_USAGE_STAGING;
    readback.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    m_fogHorizontTex = graphics->CreateTexture(readback, nullptr);
    if (m_skyCube)
        m_skyCube->setDebugName("SkyCube");
    if (m_skyCubeBlurred)
        m_skyCubeBlurred->setDebugName("SkyCubeBlurred");
    if (m_fogHorizontTex)
        m_fogHorizontTex->setDebugName("FogHorizontTex");

    for (int n = mipLevels - 1; n >= 0; --n) {
        RefPtr<Texture>& target = m_sideTargets[static_cast<size_t>(mipLevels - 1 - n)];
        target = graphics->CreateRenderTarget(1u << n, 1u << n, DXGI_FORMAT_R16G16B16A16_FLOAT);
        if (target)
            target->setDebugName("Side RT for SkyCube(mip" + std::to_string(n) + ")");
    }

    D3D11_DEPTH_STENCIL_DESC depth{};
    depth.DepthEnable = FALSE;
    depth.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ZERO;
    depth.DepthFunc = D3D11_COMPARISON_ALWAYS;
    depth.StencilEnable = FALSE;
    depth.FrontFace = {D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP,
                       D3D11_COMPARISON_ALWAYS};
    depth.BackFace = depth.FrontFace;
    m_depthState = graphics->CreateDepthStencilState(depth);
    D3D11_RASTERIZER_DESC raster{};
    raster.FillMode = D3D11_FILL_SOLID;
    raster.CullMode = D3D11_CULL_NONE;
    raster.DepthClipEnable = TRUE;
    m_rasterState = graphics->CreateRasterState(raster);
    D3D11_BLEND_DESC blend{};
    blend.RenderTarget[0].BlendEnable = FALSE;
    blend.RenderTarget[0].SrcBlend = D3D11_BLEND_SRC_ALPHA;
    blend.RenderTarget[0].DestBlend = D3D11_BLEND_INV_SRC_ALPHA;
    blend.RenderTarget[0].BlendOp = D3D11_BLEND_OP_ADD;
    blend.RenderTarget[0].SrcBlendAlpha = D3D11_BLEND_SRC_ALPHA;
    blend.RenderTarget[0].DestBlendAlpha = D3D11_BLEND_INV_SRC_ALPHA;
    blend.RenderTarget[0].BlendOpAlpha = D3D11_BLEND_OP_ADD;
    blend.RenderTarget[0].RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    m_blendState = graphics->CreateBlendState(blend);

    m_blurParams = graphics->CreateConstantBuffer(16);
    m_constants = graphics->CreateConstantBuffer(16);
    if (m_blurParams)
        m_blurParams->setDebugName("SkyBlur Params ConstID");
    if (m_constants)
        m_constants->setDebugName("Sky constants");
    m_horizon.reserve(static_cast<size_t>(cubeSize) * cubeSize * 2);
    QLOG(0) << "Sky::init() complete";
}

void Sky::setSunDirection(D3DXVECTOR3 direction) {
    const D3DXVECTOR3 d = skyNormalised(direction);
    const D3DXVECTOR3 moved = d - m_sunDir;
    if (moved.x * moved.x + moved.y * moved.y + moved.z * moved.z > sunMoved) {
        m_sunDir = d;
        m_cubeDirty = true;
    }
    if (d.x * m_blurSunDir.x + d.y * m_blurSunDir.y + d.z * m_blurSunDir.z < blurTurn) {
        m_blurSunDir = d;
        m_blurDirty = true;
    }
}

void Sky::setStates(RenderDevice& device) {
    {
        ResourceLock lock(&device);
        device.getContext()->OMSetDepthStencilState(m_depthState ? m_depthState->get() : nullptr, 0);
    }
    device.setRasterState(m_rasterState);
    device.setBlendState(m_blendState);
    device.setDefaultSamplers();
    if (m_cubeDirty) {
        const float sun[4] = {m_sunDir.x, m_sunDir.y, m_sunDir.z, 1.0f};
        device.updateBuffer(m_constants, sun, 4);
    }
    device.VSBindConstants(skyConstantSlot, m_constants);
    device.PSBindConstants(skyConstantSlot, m_constants);
}

void Sky::render(RenderDevice& device) {
    setStates(device);
    device.setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    device.setVertexShader(m_vsSky);
    device.setPixelShader(m_psSky);
    device.setGeometryShader(RefPtr<GeometryShader>());
    device.setHullShader(RefPtr<HullShader>());
    device.setDomainShader(RefPtr<DomainShader>());
    setStates(device);
    device.bindIndexBuffer(m_indexBuffer);
    device.bindVertexBuffer(0, m_vertexBuffer);
    device.drawIndexed(static_cast<uint32_t>(m_indexCount));
}

void Sky::renderCube(const boost::shared_ptr<RenderDevice>& device) {
    if (m_cubeDirty || m_blurDirty)
        setStates(*device);
    if (m_cubeDirty) {
        m_cubeDirty = false;
        renderFaces(*device);
    }
    if (m_blurDirty) {
        blurFaces(*device);
        m_blurDirty = false;
    }
}

void Sky::renderFaces(RenderDevice& device) {
    const float l = 0.2126f * m_ambientColor.x + 0.7152f * m_ambientColor.y + 0.0722f * m_ambientColor.z;
    const D3DXVECTOR4 ground(l * 0.3529412f, l * 0.4156863f, l * 0.2392157f, 1.0f);
    Camera camera(m_sideTargets[0]);
    camera.setName("cube side camera");
    camera.zNear = 0.1f;
    camera.zFar = 1000.0f;
    camera.aspect = 1.0f;
    D3DXMatrixPerspectiveFovLH(&camera.projection, 3.1415927f / 2.0f, 1.0f, 0.1f, 1000.0f);
    D3DXMatrixInverse(&camera.invProjection, nullptr, &camera.projection);
    camera.updateMatrices();
    for (int f = 0; f < faceCount; ++f) {
        camera.lookAt(D3DXVECTOR3(0, 0, 0), faceTarget[f], faceUp[f]);
        device.clearTexture(m_sideTargets[0], ground);
        device.setCamera(&camera);
        render(device);
        device.unbindRenderTargets();
        ResourceLock lock(&device);
        ID3D11DeviceContext* context = device.getContext();
        context->CopySubresourceRegion(m_skyCube->getResource(), static_cast<UINT>(f), 0, 0, 0,
                                       m_sideTargets[0]->getResource(), 0, nullptr);
        if (m_readbackEnabled && m_fogHorizontTex)
            context->CopySubresourceRegion(m_fogHorizontTex->getResource(), 0,
                                           static_cast<UINT>(cubeSize * f), 0, 0,
                                           m_sideTargets[0]->getResource(), 0, nullptr);
    }
}

void Sky::blurFaces(RenderDevice& device) {
    device.setPixelShader(m_psSkyBlur);
    device.setVertexShader(m_vsSkyBlur);
    device.bindPSTexture(skyCubeTextureSlot, m_skyCube);
    for (int k = 0; k < mipLevels; ++k) {
        const int size = cubeSize >> k;
        const RefPtr<Texture>& target = m_sideTargets[static_cast<size_t>(k)];
        device.clearTexture(target, D3DXVECTOR4(0.1f, 0.15f, 0.11f, 1.0f));
        Camera camera(target);
        const float width = std::clamp(static_cast<float>(cubeSize - (1 << k)) / cubeSize, 0.001f, 0.999f);
        const float targetSize = static_cast<float>(std::max(size, 2));
        for (int f = 0; f < faceCount; ++f) {
            camera.lookAt(D3DXVECTOR3(0, 0, 0), faceTarget[f], faceUp[f]);
            device.setCamera(&camera);
            const float params[4] = {static_cast<float>(f), width, targetSize, 1.0f};
            device.updateBuffer(m_blurParams, params, 4);
            device.PSBindConstants(blurConstantSlot, m_blurParams);
            // The triangle is drawn without buffers: the topology is set here, not left to
            // the dome draws before.
            device.setPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
            device.draw(3);
            device.unbindRenderTargets();
            ResourceLock lock(&device);
            device.getContext()->CopySubresourceRegion(m_skyCubeBlurred->getResource(),
                                                       static_cast<UINT>(f * mipLevels + k), 0, 0, 0,
                                                       target->getResource(), 0, nullptr);
        }
    }
}

void Sky::computeAmbient(const boost::shared_ptr<RenderDevice>& device) {
    if (!m_fogHorizontTex)
        return;
    D3D11_MAPPED_SUBRESOURCE mapped{};
    const HRESULT result =
        device->Map(m_fogHorizontTex, 0, D3D11_MAP_READ, D3D11_MAP_FLAG_DO_NOT_WAIT, &mapped);
    if (result == DXGI_ERROR_WAS_STILL_DRAWING) {
        m_readbackEnabled = false;
        return;
    }
    if (FAILED(result)) {
        logHRESULT("Sky", __LINE__, result);
        return;
    }
    m_readbackEnabled = true;
    const D3DXVECTOR4 old = m_ambientColor;
    const auto pixel = [&mapped](int x, int y) {
        const uint16_t* texel = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(mapped.pData) +
                                                                  size_t(y) * mapped.RowPitch) +
                                size_t(x) * 4;
        return D3DXVECTOR4(skyHalfToFloat(texel[0]), skyHalfToFloat(texel[1]), skyHalfToFloat(texel[2]),
                           skyHalfToFloat(texel[3]));
    };
    D3DXVECTOR4 ambient(0, 0, 0, 0);
    for (int y = 0; y < cubeSize; ++y)
        for (int x = 0; x < cubeSize; ++x)
            ambient += pixel(2 * cubeSize + x, y);
    m_horizon.clear();
    for (int y = 0; y < cubeSize / 2; ++y)
        for (int face : {0, 1, 4, 5})
            for (int x = 0; x < cubeSize; ++x) {
                const D3DXVECTOR4 c = pixel(face * cubeSize + x, y);
                m_horizon.emplace_back(c.x, c.y, c.z, 0.212671f * c.x + 0.7156f * c.y + 0.072169f * c.z);
            }
    device->unmapTexture(m_fogHorizontTex, 0);
    const float perPixel = 1.0f / static_cast<float>(cubeSize * cubeSize);
    m_ambientColor = ambient * perPixel;
    std::sort(m_horizon.begin(), m_horizon.end(),
              [](const D3DXVECTOR4& l, const D3DXVECTOR4& r) { return l.w < r.w; });
    D3DXVECTOR4 fog(0, 0, 0, 0);
    for (size_t i = 0; i < m_horizon.size() / 2; ++i)
        fog += m_horizon[i];
    m_fogColor = fog * perPixel;
    const float change = std::fabs(m_ambientColor.x - old.x) + std::fabs(m_ambientColor.y - old.y) +
                         std::fabs(m_ambientColor.z - old.z);
    if (change > ambientChange) {
        m_cubeDirty = true;
        m_blurDirty = true;
    }
}

} // namespace QNL
