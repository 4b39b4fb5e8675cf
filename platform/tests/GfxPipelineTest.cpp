// Direct3D 11 front, pipeline side: 1D and 3D textures and their views, state validation and
// sharing, the binding table's Get calls and hazards, draw and dispatch validation with the
// pipeline statistics, region copies, unordered-access clears, mip generation and annotations.
#include <plat/d3d11.h>
#include <plat/d3dcompiler.h>
#include <plat/testing/config.h>
#include <plat/testing/faults.h>
#include <plat/testing/gfx.h>
#include <plat/trace.h>

#include "platform/tests/support/ComRef.h"
#include "platform/tests/support/CompileHlsl.h"
#include "platform/tests/support/GfxDeviceFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace pipe_tg = plat::testing::gfx;
template <class T> using PipeRef = testsupport::ComRef<T>;

const char* const kPipeVs = R"(
struct In { float3 pos : POSITION; float4 shift : TEXCOORD1; };
float4 main(In i) : SV_Position { return float4(i.pos, 1) + i.shift; }
)";
const char* const kPipeNormalVs = R"(
float4 main(float3 n : NORMAL) : SV_Position { return float4(n, 1); }
)";
const char* const kPipePs = R"(
Texture2D tex : register(t0);
SamplerState smp : register(s0);
cbuffer Look : register(b0) { float4 tint; };
float4 main(float4 p : SV_Position) : SV_Target { return tex.Sample(smp, p.xy) * tint; }
)";
const char* const kPipeCs = R"(
RWTexture2D<float4> target : register(u0);
[numthreads(4, 2, 1)] void main(uint3 id : SV_DispatchThreadID) { target[id.xy] = float4(1, 0, 0, 1); }
)";

bool pipeJournalHas(const std::string& part) {
    for (const std::string& line : pipe_tg::journal())
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

std::string pipeJournalText() {
    std::string text;
    for (const std::string& line : pipe_tg::journal())
        text += line + "\n";
    return text;
}

class GfxPipeline : public testsupport::GfxDeviceFixture {
protected:
    GfxPipeline() : GfxDeviceFixture(0) {}

    void makeTexture2D(PipeRef<ID3D11Texture2D>& out, UINT w, UINT h, DXGI_FORMAT format, UINT bind, UINT mips = 1,
                       UINT slices = 1, UINT misc = 0) {
        D3D11_TEXTURE2D_DESC desc{w, h, mips, slices, format, {1, 0}, D3D11_USAGE_DEFAULT, bind, 0, misc};
        ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, out.out()), S_OK);
    }

    // Copies a resource to a staging twin and gives the tight bytes of one subresource.
    std::vector<uint8_t> readBack(ID3D11Resource* resource, UINT subresource, UINT rowBytes, UINT rows,
                                  UINT depth = 1);

};

std::vector<uint8_t> GfxPipeline::readBack(ID3D11Resource* resource, UINT subresource, UINT rowBytes, UINT rows,
                                           UINT depth) {
    D3D11_RESOURCE_DIMENSION type{};
    resource->GetType(&type);
    PipeRef<ID3D11Resource> staging;
    HRESULT hr = E_FAIL;
    if (type == D3D11_RESOURCE_DIMENSION_TEXTURE1D) {
        D3D11_TEXTURE1D_DESC desc{};
        static_cast<ID3D11Texture1D*>(resource)->GetDesc(&desc);
        desc = {desc.Width, desc.MipLevels, desc.ArraySize, desc.Format, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0};
        PipeRef<ID3D11Texture1D> made;
        hr = device->CreateTexture1D(&desc, nullptr, made.out());
        if (made)
            made->QueryInterface(IID_ID3D11Resource, staging.outVoid());
    } else if (type == D3D11_RESOURCE_DIMENSION_TEXTURE2D) {
        D3D11_TEXTURE2D_DESC desc{};
        static_cast<ID3D11Texture2D*>(resource)->GetDesc(&desc);
        desc.Usage = D3D11_USAGE_STAGING;
        desc.BindFlags = 0;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        desc.MiscFlags = 0;
        PipeRef<ID3D11Texture2D> made;
        hr = device->CreateTexture2D(&desc, nullptr, made.out());
        if (made)
            made->QueryInterface(IID_ID3D11Resource, staging.outVoid());
    } else if (type == D3D11_RESOURCE_DIMENSION_TEXTURE3D) {
        D3D11_TEXTURE3D_DESC desc{};
        static_cast<ID3D11Texture3D*>(resource)->GetDesc(&desc);
        desc.Usage = D3D11_USAGE_STAGING;
        desc.BindFlags = 0;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        desc.MiscFlags = 0;
        PipeRef<ID3D11Texture3D> made;
        hr = device->CreateTexture3D(&desc, nullptr, made.out());
        if (made)
            made->QueryInterface(IID_ID3D11Resource, staging.outVoid());
    } else {
        D3D11_BUFFER_DESC desc{};
        static_cast<ID3D11Buffer*>(resource)->GetDesc(&desc);
        desc = {desc.ByteWidth, D3D11_USAGE_STAGING, 0, D3D11_CPU_ACCESS_READ, 0, 0};
        PipeRef<ID3D11Buffer> made;
        hr = device->CreateBuffer(&desc, nullptr, made.out());
        if (made)
            made->QueryInterface(IID_ID3D11Resource, staging.outVoid());
    }
    EXPECT_EQ(hr, S_OK);
    if (FAILED(hr))
        return {};
    context->CopyResource(staging, resource);
    D3D11_MAPPED_SUBRESOURCE mapped{};
    EXPECT_EQ(context->Map(staging, subresource, D3D11_MAP_READ, 0, &mapped), S_OK);
    std::vector<uint8_t> bytes;
    if (!mapped.pData)
        return bytes;
    for (UINT z = 0; z < depth; ++z)
        for (UINT row = 0; row < rows; ++row) {
            const auto* start = static_cast<const uint8_t*>(mapped.pData) + size_t(z) * mapped.DepthPitch +
                                size_t(row) * mapped.RowPitch;
            bytes.insert(bytes.end(), start, start + rowBytes);
        }
    context->Unmap(staging, subresource);
    return bytes;
}

} // namespace

namespace {

struct PipeInvalidCreate {
    const char* name;
    std::function<HRESULT(ID3D11Device*)> create;
};

// Calls a Create method and releases what it made; gives its result.
template <class Object, class Call>
HRESULT pipeTry(Call&& call) {
    Object* made = nullptr;
    HRESULT hr = call(&made);
    if (made)
        made->Release();
    return hr;
}

D3D11_TEXTURE1D_DESC pipeTex1D(UINT width, UINT mips = 1, UINT slices = 1,
                               DXGI_FORMAT format = DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_USAGE usage = D3D11_USAGE_DEFAULT,
                               UINT bind = D3D11_BIND_SHADER_RESOURCE) {
    return {width, mips, slices, format, usage, bind, 0, 0};
}

D3D11_TEXTURE3D_DESC pipeTex3D(UINT w, UINT h, UINT d, UINT mips = 1, DXGI_FORMAT format = DXGI_FORMAT_R8G8B8A8_UNORM,
                               D3D11_USAGE usage = D3D11_USAGE_DEFAULT, UINT bind = D3D11_BIND_SHADER_RESOURCE) {
    return {w, h, d, mips, format, usage, bind, 0, 0};
}

D3D11_SAMPLER_DESC pipeSampler() {
    D3D11_SAMPLER_DESC d{};
    d.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    d.AddressU = d.AddressV = d.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    d.MaxAnisotropy = 1;
    d.ComparisonFunc = D3D11_COMPARISON_NEVER;
    d.MaxLOD = D3D11_FLOAT32_MAX;
    return d;
}

D3D11_RASTERIZER_DESC pipeRasterizer() {
    return {D3D11_FILL_SOLID, D3D11_CULL_BACK, FALSE, 0, 0.0f, 0.0f, TRUE, FALSE, FALSE, FALSE};
}

D3D11_BLEND_DESC pipeBlend() {
    D3D11_BLEND_DESC d{};
    d.RenderTarget[0] = {TRUE,
                         D3D11_BLEND_SRC_ALPHA,
                         D3D11_BLEND_INV_SRC_ALPHA,
                         D3D11_BLEND_OP_ADD,
                         D3D11_BLEND_ONE,
                         D3D11_BLEND_ZERO,
                         D3D11_BLEND_OP_ADD,
                         D3D11_COLOR_WRITE_ENABLE_ALL};
    return d;
}

D3D11_DEPTH_STENCIL_DESC pipeDepth() {
    D3D11_DEPTH_STENCIL_DESC d{};
    d.DepthEnable = TRUE;
    d.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
    d.DepthFunc = D3D11_COMPARISON_LESS_EQUAL;
    d.StencilReadMask = d.StencilWriteMask = 0xFF;
    d.FrontFace = d.BackFace = {D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP,
                                D3D11_COMPARISON_ALWAYS};
    return d;
}

template <class Desc, class Edit>
Desc pipeEdited(Desc desc, Edit edit) {
    edit(desc);
    return desc;
}

} // namespace

TEST_F(GfxPipeline, InvalidCreatesAreRefusedWithInvalidArgAndOneJournalLine) {
    const std::vector<uint8_t> vs = testsupport::compileHlsl(kPipeVs, "vs_5_0");
    const std::vector<uint8_t> ps = testsupport::compileHlsl(kPipePs, "ps_5_0");
    const uint8_t garbage[64] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t pixels[64] = {};
    const D3D11_SUBRESOURCE_DATA tight3D{pixels, 8, 8}; // 2x2 RGBA8: 8-byte rows, slices need 16
    const D3D11_INPUT_ELEMENT_DESC onlyPosition[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0}};
    const auto tex1D = [](const D3D11_TEXTURE1D_DESC& desc, const D3D11_SUBRESOURCE_DATA* data = nullptr) {
        return [desc, data](ID3D11Device* d) {
            return pipeTry<ID3D11Texture1D>([&](ID3D11Texture1D** out) { return d->CreateTexture1D(&desc, data, out); });
        };
    };
    const auto tex3D = [](const D3D11_TEXTURE3D_DESC& desc, const D3D11_SUBRESOURCE_DATA* data = nullptr) {
        return [desc, data](ID3D11Device* d) {
            return pipeTry<ID3D11Texture3D>([&](ID3D11Texture3D** out) { return d->CreateTexture3D(&desc, data, out); });
        };
    };
    // A view of a fresh 3D (or 1D) texture; S_FALSE when the texture itself fails.
    const auto uav3D = [](D3D11_UNORDERED_ACCESS_VIEW_DESC view, UINT bind = D3D11_BIND_UNORDERED_ACCESS) {
        return [view, bind](ID3D11Device* d) {
            D3D11_TEXTURE3D_DESC desc = pipeTex3D(4, 4, 4, 1, DXGI_FORMAT_R32_FLOAT, D3D11_USAGE_DEFAULT, bind);
            PipeRef<ID3D11Texture3D> texture;
            if (FAILED(d->CreateTexture3D(&desc, nullptr, texture.out())))
                return S_FALSE;
            return pipeTry<ID3D11UnorderedAccessView>(
                [&](ID3D11UnorderedAccessView** out) { return d->CreateUnorderedAccessView(texture, &view, out); });
        };
    };
    const auto uav1D = [](D3D11_UNORDERED_ACCESS_VIEW_DESC view) {
        return [view](ID3D11Device* d) {
            D3D11_TEXTURE1D_DESC desc = pipeTex1D(16, 1, 2, DXGI_FORMAT_R32_FLOAT, D3D11_USAGE_DEFAULT,
                                                  D3D11_BIND_UNORDERED_ACCESS);
            PipeRef<ID3D11Texture1D> texture;
            if (FAILED(d->CreateTexture1D(&desc, nullptr, texture.out())))
                return S_FALSE;
            return pipeTry<ID3D11UnorderedAccessView>(
                [&](ID3D11UnorderedAccessView** out) { return d->CreateUnorderedAccessView(texture, &view, out); });
        };
    };
    const auto srvOf2D = [](D3D11_SHADER_RESOURCE_VIEW_DESC view) {
        return [view](ID3D11Device* d) {
            D3D11_TEXTURE2D_DESC desc{4, 4, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                                      D3D11_BIND_SHADER_RESOURCE, 0, 0};
            PipeRef<ID3D11Texture2D> texture;
            if (FAILED(d->CreateTexture2D(&desc, nullptr, texture.out())))
                return S_FALSE;
            return pipeTry<ID3D11ShaderResourceView>(
                [&](ID3D11ShaderResourceView** out) { return d->CreateShaderResourceView(texture, &view, out); });
        };
    };
    // A8_UNORM textures are read and copied; drawing into them or storing to them is refused.
    const auto alphaOutput = [](UINT bind) {
        return [bind](ID3D11Device* d) {
            D3D11_TEXTURE2D_DESC desc{4, 4, 1, 1, DXGI_FORMAT_A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                                      bind | D3D11_BIND_SHADER_RESOURCE, 0, 0};
            PipeRef<ID3D11Texture2D> texture;
            if (FAILED(d->CreateTexture2D(&desc, nullptr, texture.out())))
                return S_FALSE;
            if (bind == D3D11_BIND_RENDER_TARGET)
                return pipeTry<ID3D11RenderTargetView>(
                    [&](ID3D11RenderTargetView** out) { return d->CreateRenderTargetView(texture, nullptr, out); });
            return pipeTry<ID3D11UnorderedAccessView>(
                [&](ID3D11UnorderedAccessView** out) { return d->CreateUnorderedAccessView(texture, nullptr, out); });
        };
    };
    const auto sampler = [](const D3D11_SAMPLER_DESC& desc) {
        return [desc](ID3D11Device* d) {
            return pipeTry<ID3D11SamplerState>([&](ID3D11SamplerState** out) { return d->CreateSamplerState(&desc, out); });
        };
    };
    const auto rasterizer = [](const D3D11_RASTERIZER_DESC& desc) {
        return [desc](ID3D11Device* d) {
            return pipeTry<ID3D11RasterizerState>(
                [&](ID3D11RasterizerState** out) { return d->CreateRasterizerState(&desc, out); });
        };
    };
    const auto blend = [](const D3D11_BLEND_DESC& desc) {
        return [desc](ID3D11Device* d) {
            return pipeTry<ID3D11BlendState>([&](ID3D11BlendState** out) { return d->CreateBlendState(&desc, out); });
        };
    };
    const auto depth = [](const D3D11_DEPTH_STENCIL_DESC& desc) {
        return [desc](ID3D11Device* d) {
            return pipeTry<ID3D11DepthStencilState>(
                [&](ID3D11DepthStencilState** out) { return d->CreateDepthStencilState(&desc, out); });
        };
    };
    D3D11_UNORDERED_ACCESS_VIEW_DESC wSlicesPastDepth{DXGI_FORMAT_R32_FLOAT, D3D11_UAV_DIMENSION_TEXTURE3D, {}};
    wSlicesPastDepth.Texture3D = {0, 2, 3};
    D3D11_UNORDERED_ACCESS_VIEW_DESC wSlicesOfMip1 = wSlicesPastDepth;
    wSlicesOfMip1.Texture3D = {1, 0, 1}; // the texture has one mip
    D3D11_UNORDERED_ACCESS_VIEW_DESC uav2DOf3D{DXGI_FORMAT_R32_FLOAT, D3D11_UAV_DIMENSION_TEXTURE2D, {}};
    D3D11_UNORDERED_ACCESS_VIEW_DESC arrayPastEnd{DXGI_FORMAT_R32_FLOAT, D3D11_UAV_DIMENSION_TEXTURE1DARRAY, {}};
    arrayPastEnd.Texture1DArray = {0, 1, 2};
    D3D11_SHADER_RESOURCE_VIEW_DESC srv3DOf2D{DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_SRV_DIMENSION_TEXTURE3D, {}};
    srv3DOf2D.Texture3D = {0, 1};

    const PipeInvalidCreate cases[] = {
        {"1D zero width", tex1D(pipeTex1D(0))},
        {"1D wider than 16384", tex1D(pipeTex1D(16385))},
        {"1D array of 2049", tex1D(pipeTex1D(16, 1, 2049))},
        {"1D with 6 mips for 16 texels", tex1D(pipeTex1D(16, 6))},
        {"1D block-compressed", tex1D(pipeTex1D(16, 1, 1, DXGI_FORMAT_BC1_UNORM))},
        {"1D immutable without data", tex1D(pipeTex1D(16, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_USAGE_IMMUTABLE))},
        {"3D deeper than 2048", tex3D(pipeTex3D(4, 4, 2049))},
        {"3D wider than 2048", tex3D(pipeTex3D(2049, 4, 4))},
        {"3D with 4 mips for 4x2x2", tex3D(pipeTex3D(4, 2, 2, 4))},
        {"3D in a depth format", tex3D(pipeTex3D(4, 4, 4, 1, DXGI_FORMAT_D32_FLOAT, D3D11_USAGE_DEFAULT, 0))},
        {"3D bound as depth stencil",
         tex3D(pipeTex3D(4, 4, 4, 1, DXGI_FORMAT_R32_TYPELESS, D3D11_USAGE_DEFAULT, D3D11_BIND_DEPTH_STENCIL))},
        {"3D immutable without data", tex3D(pipeTex3D(4, 4, 4, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_USAGE_IMMUTABLE))},
        {"3D initial slice pitch too small",
         tex3D(pipeTex3D(2, 2, 2, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_USAGE_IMMUTABLE), &tight3D)},
        {"3D generating mips without render-target binding",
         [](ID3D11Device* d) {
             D3D11_TEXTURE3D_DESC desc = pipeTex3D(4, 4, 4, 0);
             desc.MiscFlags = D3D11_RESOURCE_MISC_GENERATE_MIPS;
             return pipeTry<ID3D11Texture3D>([&](ID3D11Texture3D** out) { return d->CreateTexture3D(&desc, nullptr, out); });
         }},
        {"3D UAV past the depth", uav3D(wSlicesPastDepth)},
        {"3D UAV of a missing mip", uav3D(wSlicesOfMip1)},
        {"2D UAV of a 3D texture", uav3D(uav2DOf3D)},
        {"UAV without the bind flag", uav3D(wSlicesPastDepth, D3D11_BIND_SHADER_RESOURCE)},
        {"1D array UAV past the array", uav1D(arrayPastEnd)},
        {"3D shader view of a 2D texture", srvOf2D(srv3DOf2D)},
        {"A8_UNORM render target view", alphaOutput(D3D11_BIND_RENDER_TARGET)},
        {"A8_UNORM unordered-access view", alphaOutput(D3D11_BIND_UNORDERED_ACCESS)},
        {"anisotropic sampler with MaxAnisotropy 0",
         sampler(pipeEdited(pipeSampler(), [](D3D11_SAMPLER_DESC& d) {
             d.Filter = D3D11_FILTER_ANISOTROPIC;
             d.MaxAnisotropy = 0;
         }))},
        {"anisotropic sampler with MaxAnisotropy 17",
         sampler(pipeEdited(pipeSampler(), [](D3D11_SAMPLER_DESC& d) {
             d.Filter = D3D11_FILTER_COMPARISON_ANISOTROPIC;
             d.ComparisonFunc = D3D11_COMPARISON_LESS;
             d.MaxAnisotropy = 17;
         }))},
        {"sampler filter 0x2", sampler(pipeEdited(pipeSampler(), [](D3D11_SAMPLER_DESC& d) {
             d.Filter = static_cast<D3D11_FILTER>(0x2);
         }))},
        {"sampler address mode 0",
         sampler(pipeEdited(pipeSampler(), [](D3D11_SAMPLER_DESC& d) { d.AddressV = D3D11_TEXTURE_ADDRESS_MODE(0); }))},
        {"sampler MinLOD above MaxLOD", sampler(pipeEdited(pipeSampler(), [](D3D11_SAMPLER_DESC& d) {
             d.MinLOD = 3.0f;
             d.MaxLOD = 1.0f;
         }))},
        {"comparison sampler without a function", sampler(pipeEdited(pipeSampler(), [](D3D11_SAMPLER_DESC& d) {
             d.Filter = D3D11_FILTER_COMPARISON_MIN_MAG_MIP_POINT;
             d.ComparisonFunc = D3D11_COMPARISON_FUNC(0);
         }))},
        {"rasterizer fill mode 1",
         rasterizer(pipeEdited(pipeRasterizer(), [](D3D11_RASTERIZER_DESC& d) { d.FillMode = D3D11_FILL_MODE(1); }))},
        {"rasterizer cull mode 4",
         rasterizer(pipeEdited(pipeRasterizer(), [](D3D11_RASTERIZER_DESC& d) { d.CullMode = D3D11_CULL_MODE(4); }))},
        {"rasterizer depth-bias clamp NaN", rasterizer(pipeEdited(pipeRasterizer(), [](D3D11_RASTERIZER_DESC& d) {
             d.DepthBiasClamp = std::numeric_limits<float>::quiet_NaN();
         }))},
        {"blend factor 12",
         blend(pipeEdited(pipeBlend(), [](D3D11_BLEND_DESC& d) { d.RenderTarget[0].SrcBlend = D3D11_BLEND(12); }))},
        {"blend colour factor for alpha", blend(pipeEdited(pipeBlend(), [](D3D11_BLEND_DESC& d) {
             d.RenderTarget[0].DestBlendAlpha = D3D11_BLEND_INV_SRC_COLOR;
         }))},
        {"blend operation 6",
         blend(pipeEdited(pipeBlend(), [](D3D11_BLEND_DESC& d) { d.RenderTarget[0].BlendOpAlpha = D3D11_BLEND_OP(6); }))},
        {"blend write mask 0x10 on an independent target", blend(pipeEdited(pipeBlend(), [](D3D11_BLEND_DESC& d) {
             d.IndependentBlendEnable = TRUE;
             for (auto& target : d.RenderTarget)
                 target = d.RenderTarget[0];
             d.RenderTarget[5].RenderTargetWriteMask = 0x10;
         }))},
        {"depth function 9",
         depth(pipeEdited(pipeDepth(), [](D3D11_DEPTH_STENCIL_DESC& d) { d.DepthFunc = D3D11_COMPARISON_FUNC(9); }))},
        {"depth write mask 2", depth(pipeEdited(pipeDepth(), [](D3D11_DEPTH_STENCIL_DESC& d) {
             d.DepthWriteMask = D3D11_DEPTH_WRITE_MASK(2);
         }))},
        {"stencil operation 9", depth(pipeEdited(pipeDepth(), [](D3D11_DEPTH_STENCIL_DESC& d) {
             d.BackFace.StencilPassOp = D3D11_STENCIL_OP(9);
         }))},
        {"pixel bytecode as a vertex shader",
         [&](ID3D11Device* d) {
             return pipeTry<ID3D11VertexShader>(
                 [&](ID3D11VertexShader** out) { return d->CreateVertexShader(ps.data(), ps.size(), nullptr, out); });
         }},
        {"vertex bytecode as a compute shader",
         [&](ID3D11Device* d) {
             return pipeTry<ID3D11ComputeShader>(
                 [&](ID3D11ComputeShader** out) { return d->CreateComputeShader(vs.data(), vs.size(), nullptr, out); });
         }},
        {"garbage bytecode",
         [&](ID3D11Device* d) {
             return pipeTry<ID3D11PixelShader>(
                 [&](ID3D11PixelShader** out) { return d->CreatePixelShader(garbage, sizeof garbage, nullptr, out); });
         }},
        {"truncated bytecode",
         [&](ID3D11Device* d) {
             return pipeTry<ID3D11PixelShader>(
                 [&](ID3D11PixelShader** out) { return d->CreatePixelShader(ps.data(), ps.size() / 2, nullptr, out); });
         }},
        {"input layout without an input the shader reads",
         [&](ID3D11Device* d) {
             return pipeTry<ID3D11InputLayout>([&](ID3D11InputLayout** out) {
                 return d->CreateInputLayout(onlyPosition, 1, vs.data(), vs.size(), out);
             });
         }},
        {"input layout for pixel bytecode",
         [&](ID3D11Device* d) {
             return pipeTry<ID3D11InputLayout>([&](ID3D11InputLayout** out) {
                 return d->CreateInputLayout(onlyPosition, 1, ps.data(), ps.size(), out);
             });
         }},
    };
    for (const PipeInvalidCreate& c : cases) {
        pipe_tg::clearJournal();
        EXPECT_EQ(c.create(device), E_INVALIDARG) << c.name;
        EXPECT_EQ(pipe_tg::journal().size(), 1u) << c.name << "\n" << pipeJournalText();
    }
    pipe_tg::clearJournal();

    // The valid neighbours pass; MipLevels 0 gives the full chain.
    PipeRef<ID3D11Texture1D> line;
    D3D11_TEXTURE1D_DESC lineDesc = pipeTex1D(16, 0, 3);
    ASSERT_EQ(device->CreateTexture1D(&lineDesc, nullptr, line.out()), S_OK);
    line->GetDesc(&lineDesc);
    EXPECT_EQ(lineDesc.MipLevels, 5u);
    PipeRef<ID3D11Texture3D> volume;
    D3D11_TEXTURE3D_DESC volumeDesc = pipeTex3D(4, 2, 16, 0, DXGI_FORMAT_R32_FLOAT, D3D11_USAGE_DEFAULT,
                                                D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS);
    ASSERT_EQ(device->CreateTexture3D(&volumeDesc, nullptr, volume.out()), S_OK);
    volume->GetDesc(&volumeDesc);
    EXPECT_EQ(volumeDesc.MipLevels, 5u);
    D3D11_UNORDERED_ACCESS_VIEW_DESC mip2Slices{DXGI_FORMAT_R32_FLOAT, D3D11_UAV_DIMENSION_TEXTURE3D, {}};
    mip2Slices.Texture3D = {2, 1, 3}; // mip 2 is 1x1x4
    PipeRef<ID3D11UnorderedAccessView> uav;
    EXPECT_EQ(device->CreateUnorderedAccessView(volume, &mip2Slices, uav.out()), S_OK);
    PipeRef<ID3D11ShaderResourceView> srv;
    EXPECT_EQ(device->CreateShaderResourceView(volume, nullptr, srv.out()), S_OK);
    D3D11_SHADER_RESOURCE_VIEW_DESC srvDesc{};
    srv->GetDesc(&srvDesc);
    EXPECT_EQ(srvDesc.ViewDimension, D3D11_SRV_DIMENSION_TEXTURE3D);
    EXPECT_EQ(device->CreateShaderResourceView(line, nullptr, srv.out()), S_OK);
    srv->GetDesc(&srvDesc);
    EXPECT_EQ(srvDesc.ViewDimension, D3D11_SRV_DIMENSION_TEXTURE1DARRAY);
    EXPECT_TRUE(pipe_tg::journal().empty()) << pipeJournalText();
}

TEST_F(GfxPipeline, TargetsWithUnorderedAccessViewsBindTheTargetsAndRefuseThePixelStageViews) {
    PipeRef<ID3D11Texture2D> colour, other, depth, written;
    makeTexture2D(colour, 4, 4, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_RENDER_TARGET);
    makeTexture2D(other, 4, 4, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_RENDER_TARGET);
    makeTexture2D(depth, 4, 4, DXGI_FORMAT_D24_UNORM_S8_UINT, D3D11_BIND_DEPTH_STENCIL);
    makeTexture2D(written, 4, 4, DXGI_FORMAT_R32_FLOAT, D3D11_BIND_UNORDERED_ACCESS);
    PipeRef<ID3D11RenderTargetView> colourView, otherView;
    PipeRef<ID3D11DepthStencilView> depthView;
    PipeRef<ID3D11UnorderedAccessView> writtenView;
    ASSERT_EQ(device->CreateRenderTargetView(colour, nullptr, colourView.out()), S_OK);
    ASSERT_EQ(device->CreateRenderTargetView(other, nullptr, otherView.out()), S_OK);
    ASSERT_EQ(device->CreateDepthStencilView(depth, nullptr, depthView.out()), S_OK);
    ASSERT_EQ(device->CreateUnorderedAccessView(written, nullptr, writtenView.out()), S_OK);
    auto bound = [&](ID3D11RenderTargetView* wantColour, ID3D11DepthStencilView* wantDepth) {
        ID3D11RenderTargetView* got[2] = {};
        ID3D11DepthStencilView* gotDepth = nullptr;
        context->OMGetRenderTargets(2, got, &gotDepth);
        const bool same = got[0] == wantColour && got[1] == nullptr && gotDepth == wantDepth;
        for (ID3D11RenderTargetView* v : got)
            if (v)
                v->Release();
        if (gotDepth)
            gotDepth->Release();
        return same;
    };
    ID3D11RenderTargetView* colourTargets[] = {colourView};
    ID3D11RenderTargetView* otherTargets[] = {otherView};
    ID3D11UnorderedAccessView* noViews[] = {nullptr};
    ID3D11UnorderedAccessView* views[] = {writtenView};
    const UINT keepTargets = D3D11_KEEP_RENDER_TARGETS_AND_DEPTH_STENCIL;
    const UINT keepViews = D3D11_KEEP_UNORDERED_ACCESS_VIEWS;
    struct TargetsCall {
        const char* name;
        UINT targets;
        ID3D11RenderTargetView* const* targetViews;
        ID3D11DepthStencilView* depth;
        UINT start, count;
        ID3D11UnorderedAccessView* const* views;
        ID3D11RenderTargetView* boundColour; // after the call
        bool boundDepth;
        size_t journalLines;
    };
    const TargetsCall calls[] = {
        {"no views: as OMSetRenderTargets", 1, colourTargets, depthView, 1, 0, nullptr, colourView, true, 0},
        {"empty views", 1, otherTargets, nullptr, 1, 1, noViews, otherView, false, 0},
        {"targets kept, views kept", keepTargets, nullptr, nullptr, 0, keepViews, nullptr, otherView, false, 0},
        {"a view: refused, targets bound", 1, colourTargets, depthView, 1, 1, views, colourView, true, 1},
        {"a view, targets kept", keepTargets, nullptr, nullptr, 1, 1, views, colourView, true, 1},
        {"slots past the last: nothing bound", 0, nullptr, nullptr, 4, 5, nullptr, colourView, true, 1},
    };
    for (const TargetsCall& c : calls) {
        pipe_tg::clearJournal();
        context->OMSetRenderTargetsAndUnorderedAccessViews(c.targets, c.targetViews, c.depth, c.start, c.count,
                                                           c.views, nullptr);
        EXPECT_TRUE(bound(c.boundColour, c.boundDepth ? static_cast<ID3D11DepthStencilView*>(depthView) : nullptr)) << c.name;
        EXPECT_EQ(pipe_tg::journal().size(), c.journalLines) << c.name << "\n" << pipeJournalText();
        if (c.journalLines == 1 && c.views) {
            EXPECT_NE(pipeJournalText().find("compute only"), std::string::npos) << c.name;
        }
    }
    pipe_tg::clearJournal();
}

TEST_F(GfxPipeline, EqualStateDescriptionsGiveTheSameLiveObject) {
    D3D11_SAMPLER_DESC samplerDesc = pipeSampler();
    PipeRef<ID3D11SamplerState> a, b, other;
    ASSERT_EQ(device->CreateSamplerState(&samplerDesc, a.out()), S_OK);
    ASSERT_EQ(device->CreateSamplerState(&samplerDesc, b.out()), S_OK);
    EXPECT_EQ(a.p, b.p);
    EXPECT_EQ(pipe_tg::liveObjects("ID3D11SamplerState"), 1);
    samplerDesc.AddressU = D3D11_TEXTURE_ADDRESS_WRAP;
    ASSERT_EQ(device->CreateSamplerState(&samplerDesc, other.out()), S_OK);
    EXPECT_NE(other.p, a.p);
    // Each holder has its own reference: releasing one keeps the object for the other.
    b.reset();
    D3D11_SAMPLER_DESC read{};
    a->GetDesc(&read);
    EXPECT_EQ(read.AddressU, D3D11_TEXTURE_ADDRESS_CLAMP);
    a.reset();
    other.reset();
    EXPECT_EQ(pipe_tg::liveObjects("ID3D11SamplerState"), 0);

    // Padding after the 8-bit fields is not part of the description.
    alignas(D3D11_DEPTH_STENCIL_DESC) unsigned char first[sizeof(D3D11_DEPTH_STENCIL_DESC)];
    alignas(D3D11_DEPTH_STENCIL_DESC) unsigned char second[sizeof(D3D11_DEPTH_STENCIL_DESC)];
    std::memset(first, 0x00, sizeof first);
    std::memset(second, 0xCD, sizeof second);
    auto* depthA = new (first) D3D11_DEPTH_STENCIL_DESC;
    auto* depthB = new (second) D3D11_DEPTH_STENCIL_DESC;
    const D3D11_DEPTH_STENCIL_DESC base = pipeDepth();
    for (D3D11_DEPTH_STENCIL_DESC* d : {depthA, depthB}) {
        d->DepthEnable = base.DepthEnable;
        d->DepthWriteMask = base.DepthWriteMask;
        d->DepthFunc = base.DepthFunc;
        d->StencilEnable = base.StencilEnable;
        d->StencilReadMask = base.StencilReadMask;
        d->StencilWriteMask = base.StencilWriteMask;
        d->FrontFace = base.FrontFace;
        d->BackFace = base.BackFace;
    }
    PipeRef<ID3D11DepthStencilState> depth1, depth2;
    ASSERT_EQ(device->CreateDepthStencilState(depthA, depth1.out()), S_OK);
    ASSERT_EQ(device->CreateDepthStencilState(depthB, depth2.out()), S_OK);
    EXPECT_EQ(depth1.p, depth2.p);

    const D3D11_BLEND_DESC blendDesc = pipeBlend();
    const D3D11_RASTERIZER_DESC rasterizerDesc = pipeRasterizer();
    PipeRef<ID3D11BlendState> blend1, blend2;
    PipeRef<ID3D11RasterizerState> raster1, raster2;
    ASSERT_EQ(device->CreateBlendState(&blendDesc, blend1.out()), S_OK);
    ASSERT_EQ(device->CreateBlendState(&blendDesc, blend2.out()), S_OK);
    ASSERT_EQ(device->CreateRasterizerState(&rasterizerDesc, raster1.out()), S_OK);
    ASSERT_EQ(device->CreateRasterizerState(&rasterizerDesc, raster2.out()), S_OK);
    EXPECT_EQ(blend1.p, blend2.p);
    EXPECT_EQ(raster1.p, raster2.p);
    EXPECT_TRUE(pipe_tg::journal().empty()) << pipeJournalText();
}

TEST_F(GfxPipeline, StateSharingSurvivesCreatesRacingWithTheLastRelease) {
    const D3D11_SAMPLER_DESC desc = pipeSampler();
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 400; ++i) {
                ID3D11SamplerState* state = nullptr;
                if (device->CreateSamplerState(&desc, &state) != S_OK || !state) {
                    ++failures;
                    continue;
                }
                D3D11_SAMPLER_DESC read{};
                state->GetDesc(&read);
                if (read.Filter != desc.Filter)
                    ++failures;
                state->Release();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(pipe_tg::liveObjects("ID3D11SamplerState"), 0);
    EXPECT_TRUE(pipe_tg::journal().empty());
}

namespace {

// The reference count an object has now (AddRef then Release).
ULONG pipeReferences(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

} // namespace

TEST_F(GfxPipeline, GetCallsHandOutReferencesAndOutputBindingUnbindsReadsEverywhere) {
    const std::vector<uint8_t> vsCode = testsupport::compileHlsl(kPipeVs, "vs_5_0");
    PipeRef<ID3D11VertexShader> vs;
    ASSERT_EQ(device->CreateVertexShader(vsCode.data(), vsCode.size(), nullptr, vs.out()), S_OK);
    const D3D11_INPUT_ELEMENT_DESC elements[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 1, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, 0, D3D11_INPUT_PER_INSTANCE_DATA, 1}};
    PipeRef<ID3D11InputLayout> layout;
    ASSERT_EQ(device->CreateInputLayout(elements, 2, vsCode.data(), vsCode.size(), layout.out()), S_OK);
    D3D11_BUFFER_DESC bufferDesc{64, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
    PipeRef<ID3D11Buffer> constants, vertices, indices;
    ASSERT_EQ(device->CreateBuffer(&bufferDesc, nullptr, constants.out()), S_OK);
    bufferDesc.BindFlags = D3D11_BIND_VERTEX_BUFFER;
    ASSERT_EQ(device->CreateBuffer(&bufferDesc, nullptr, vertices.out()), S_OK);
    bufferDesc.BindFlags = D3D11_BIND_INDEX_BUFFER;
    ASSERT_EQ(device->CreateBuffer(&bufferDesc, nullptr, indices.out()), S_OK);
    PipeRef<ID3D11Texture2D> texture;
    makeTexture2D(texture, 4, 4, DXGI_FORMAT_R8G8B8A8_UNORM,
                  D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET | D3D11_BIND_UNORDERED_ACCESS);
    PipeRef<ID3D11ShaderResourceView> srv;
    PipeRef<ID3D11RenderTargetView> rtv;
    PipeRef<ID3D11UnorderedAccessView> uav;
    ASSERT_EQ(device->CreateShaderResourceView(texture, nullptr, srv.out()), S_OK);
    ASSERT_EQ(device->CreateRenderTargetView(texture, nullptr, rtv.out()), S_OK);
    ASSERT_EQ(device->CreateUnorderedAccessView(texture, nullptr, uav.out()), S_OK);
    const D3D11_SAMPLER_DESC samplerDesc = pipeSampler();
    const D3D11_RASTERIZER_DESC rasterizerDesc = pipeRasterizer();
    const D3D11_BLEND_DESC blendDesc = pipeBlend();
    const D3D11_DEPTH_STENCIL_DESC depthDesc = pipeDepth();
    PipeRef<ID3D11SamplerState> sampler;
    PipeRef<ID3D11RasterizerState> rasterizer;
    PipeRef<ID3D11BlendState> blend;
    PipeRef<ID3D11DepthStencilState> depth;
    ASSERT_EQ(device->CreateSamplerState(&samplerDesc, sampler.out()), S_OK);
    ASSERT_EQ(device->CreateRasterizerState(&rasterizerDesc, rasterizer.out()), S_OK);
    ASSERT_EQ(device->CreateBlendState(&blendDesc, blend.out()), S_OK);
    ASSERT_EQ(device->CreateDepthStencilState(&depthDesc, depth.out()), S_OK);

    ID3D11Buffer* cb[] = {constants};
    ID3D11SamplerState* samplers[] = {sampler};
    ID3D11ShaderResourceView* srvs[] = {srv};
    ID3D11RenderTargetView* rtvs[] = {rtv};
    ID3D11UnorderedAccessView* uavs[] = {uav};
    ID3D11Buffer* vbs[] = {vertices};
    const UINT strides[] = {12}, offsets[] = {0};
    context->VSSetShader(vs, nullptr, 0);
    context->GSSetConstantBuffers(2, 1, cb);
    context->DSSetSamplers(3, 1, samplers);
    context->HSSetShaderResources(4, 1, srvs);
    context->IASetInputLayout(layout);
    context->IASetVertexBuffers(1, 1, vbs, strides, offsets);
    context->IASetIndexBuffer(indices, DXGI_FORMAT_R16_UINT, 4);
    context->RSSetState(rasterizer);
    context->OMSetBlendState(blend, nullptr, 0xFFFFFFFFu);
    context->OMSetDepthStencilState(depth, 1);

    struct GetCase {
        const char* name;
        IUnknown* bound;
        std::function<IUnknown*()> get;
    };
    const GetCase gets[] = {
        {"VSGetShader", vs, [&]() -> IUnknown* { ID3D11VertexShader* s = nullptr; context->VSGetShader(&s, nullptr, nullptr); return s; }},
        {"GSGetConstantBuffers", constants, [&]() -> IUnknown* { ID3D11Buffer* b = nullptr; context->GSGetConstantBuffers(2, 1, &b); return b; }},
        {"DSGetSamplers", sampler, [&]() -> IUnknown* { ID3D11SamplerState* s = nullptr; context->DSGetSamplers(3, 1, &s); return s; }},
        {"HSGetShaderResources", srv, [&]() -> IUnknown* { ID3D11ShaderResourceView* v = nullptr; context->HSGetShaderResources(4, 1, &v); return v; }},
        {"IAGetInputLayout", layout, [&]() -> IUnknown* { ID3D11InputLayout* l = nullptr; context->IAGetInputLayout(&l); return l; }},
        {"IAGetVertexBuffers", vertices, [&]() -> IUnknown* {
             ID3D11Buffer* b = nullptr;
             UINT stride = 0, offset = 0;
             context->IAGetVertexBuffers(1, 1, &b, &stride, &offset);
             EXPECT_EQ(stride, 12u);
             return b;
         }},
        {"IAGetIndexBuffer", indices, [&]() -> IUnknown* {
             ID3D11Buffer* b = nullptr;
             DXGI_FORMAT format{};
             UINT offset = 0;
             context->IAGetIndexBuffer(&b, &format, &offset);
             EXPECT_EQ(offset, 4u);
             return b;
         }},
        {"RSGetState", rasterizer, [&]() -> IUnknown* { ID3D11RasterizerState* s = nullptr; context->RSGetState(&s); return s; }},
        {"OMGetBlendState", blend, [&]() -> IUnknown* { ID3D11BlendState* s = nullptr; context->OMGetBlendState(&s, nullptr, nullptr); return s; }},
        {"OMGetDepthStencilState", depth, [&]() -> IUnknown* {
             ID3D11DepthStencilState* s = nullptr;
             UINT ref = 0;
             context->OMGetDepthStencilState(&s, &ref);
             EXPECT_EQ(ref, 1u);
             return s;
         }},
    };
    for (const GetCase& c : gets) {
        const ULONG before = pipeReferences(c.bound);
        IUnknown* got = c.get();
        EXPECT_EQ(got, c.bound) << c.name;
        if (!got)
            continue;
        EXPECT_EQ(pipeReferences(c.bound), before + 1) << c.name << " hands out its own reference";
        got->Release();
    }

    // Reads of the texture in every stage are unbound by a render-target binding...
    auto bindEverywhere = [&] {
        context->VSSetShaderResources(0, 1, srvs);
        context->HSSetShaderResources(1, 1, srvs);
        context->DSSetShaderResources(2, 1, srvs);
        context->GSSetShaderResources(3, 1, srvs);
        context->PSSetShaderResources(4, 1, srvs);
        context->CSSetShaderResources(5, 1, srvs);
    };
    auto boundReads = [&] {
        int count = 0;
        ID3D11ShaderResourceView* got[6] = {};
        context->VSGetShaderResources(0, 1, &got[0]);
        context->HSGetShaderResources(1, 1, &got[1]);
        context->DSGetShaderResources(2, 1, &got[2]);
        context->GSGetShaderResources(3, 1, &got[3]);
        context->PSGetShaderResources(4, 1, &got[4]);
        context->CSGetShaderResources(5, 1, &got[5]);
        for (ID3D11ShaderResourceView* view : got)
            if (view) {
                ++count;
                view->Release();
            }
        return count;
    };
    bindEverywhere();
    EXPECT_EQ(boundReads(), 6);
    pipe_tg::clearJournal();
    context->OMSetRenderTargets(1, rtvs, nullptr);
    EXPECT_EQ(boundReads(), 0);
    EXPECT_EQ(pipe_tg::journal().size(), 7u) << pipeJournalText(); // six stages plus the earlier HS slot 4
    // ...stay null while it is bound for output...
    pipe_tg::clearJournal();
    bindEverywhere();
    EXPECT_EQ(boundReads(), 0);
    EXPECT_EQ(pipe_tg::journal().size(), 6u);
    // ...and the same holds for a compute UAV of it.
    context->OMSetRenderTargets(0, nullptr, nullptr);
    bindEverywhere();
    EXPECT_EQ(boundReads(), 6);
    pipe_tg::clearJournal();
    context->CSSetUnorderedAccessViews(0, 1, uavs, nullptr);
    EXPECT_EQ(boundReads(), 0);
    EXPECT_EQ(pipe_tg::journal().size(), 6u) << pipeJournalText();
    ID3D11UnorderedAccessView* gotUav = nullptr;
    context->CSGetUnorderedAccessViews(0, 1, &gotUav);
    EXPECT_EQ(gotUav, uav.p);
    if (gotUav)
        gotUav->Release();
    pipe_tg::clearJournal();
    context->ClearState();
}

namespace {

// A complete pipeline for instanced, indexed draws into an 8x8 target, and a compute pass.
struct PipeScene {
    PipeRef<ID3D11VertexShader> vs, normalVs;
    PipeRef<ID3D11PixelShader> ps;
    PipeRef<ID3D11ComputeShader> cs;
    PipeRef<ID3D11InputLayout> layout, normalLayout;
    PipeRef<ID3D11Buffer> vertices, instances, indices, constants;
    PipeRef<ID3D11Texture2D> target, smallTarget, image, imageArray, computed, computedArray;
    PipeRef<ID3D11RenderTargetView> targetView, smallTargetView;
    PipeRef<ID3D11ShaderResourceView> imageView, imageArrayView;
    PipeRef<ID3D11UnorderedAccessView> computedView, computedArrayView;
    PipeRef<ID3D11SamplerState> sampler;
};

// Pipeline-statistics numbers around one call.
D3D11_QUERY_DATA_PIPELINE_STATISTICS pipeMeasure(ID3D11Device* device, ID3D11DeviceContext* context,
                                                 const std::function<void()>& call) {
    PipeRef<ID3D11Query> query;
    D3D11_QUERY_DESC desc{D3D11_QUERY_PIPELINE_STATISTICS, 0};
    EXPECT_EQ(device->CreateQuery(&desc, query.out()), S_OK);
    context->Begin(query);
    call();
    context->End(query);
    D3D11_QUERY_DATA_PIPELINE_STATISTICS stats{};
    EXPECT_EQ(context->GetData(query, &stats, sizeof stats, 0), S_OK);
    return stats;
}

class GfxPipelineDraws : public GfxPipeline {
protected:
    void SetUp() override {
        GfxPipeline::SetUp();
        const std::vector<uint8_t> vs = testsupport::compileHlsl(kPipeVs, "vs_5_0");
        const std::vector<uint8_t> normalVs = testsupport::compileHlsl(kPipeNormalVs, "vs_5_0");
        const std::vector<uint8_t> ps = testsupport::compileHlsl(kPipePs, "ps_5_0");
        const std::vector<uint8_t> cs = testsupport::compileHlsl(kPipeCs, "cs_5_0");
        ASSERT_EQ(device->CreateVertexShader(vs.data(), vs.size(), nullptr, s.vs.out()), S_OK);
        ASSERT_EQ(device->CreateVertexShader(normalVs.data(), normalVs.size(), nullptr, s.normalVs.out()), S_OK);
        ASSERT_EQ(device->CreatePixelShader(ps.data(), ps.size(), nullptr, s.ps.out()), S_OK);
        ASSERT_EQ(device->CreateComputeShader(cs.data(), cs.size(), nullptr, s.cs.out()), S_OK);
        const D3D11_INPUT_ELEMENT_DESC elements[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
            {"TEXCOORD", 1, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, 0, D3D11_INPUT_PER_INSTANCE_DATA, 1}};
        ASSERT_EQ(device->CreateInputLayout(elements, 2, vs.data(), vs.size(), s.layout.out()), S_OK);
        const D3D11_INPUT_ELEMENT_DESC normals[] = {
            {"NORMAL", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0}};
        ASSERT_EQ(device->CreateInputLayout(normals, 1, normalVs.data(), normalVs.size(), s.normalLayout.out()), S_OK);
        // Three vertices of 12 bytes, two instances of 16 bytes, indices 0 1 2.
        D3D11_BUFFER_DESC desc{36, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
        ASSERT_EQ(device->CreateBuffer(&desc, nullptr, s.vertices.out()), S_OK);
        desc.ByteWidth = 32;
        ASSERT_EQ(device->CreateBuffer(&desc, nullptr, s.instances.out()), S_OK);
        const uint16_t indexData[] = {0, 1, 2};
        const D3D11_SUBRESOURCE_DATA indexInit{indexData, 0, 0};
        desc = {6, D3D11_USAGE_IMMUTABLE, D3D11_BIND_INDEX_BUFFER, 0, 0, 0};
        ASSERT_EQ(device->CreateBuffer(&desc, &indexInit, s.indices.out()), S_OK);
        desc = {16, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
        ASSERT_EQ(device->CreateBuffer(&desc, nullptr, s.constants.out()), S_OK);
        const auto rgba = DXGI_FORMAT_R8G8B8A8_UNORM;
        makeTexture2D(s.target, 8, 8, rgba, D3D11_BIND_RENDER_TARGET);
        makeTexture2D(s.smallTarget, 4, 4, rgba, D3D11_BIND_RENDER_TARGET);
        makeTexture2D(s.image, 4, 4, rgba, D3D11_BIND_SHADER_RESOURCE);
        makeTexture2D(s.imageArray, 4, 4, rgba, D3D11_BIND_SHADER_RESOURCE, 1, 2);
        makeTexture2D(s.computed, 8, 8, DXGI_FORMAT_R32G32B32A32_FLOAT, D3D11_BIND_UNORDERED_ACCESS);
        makeTexture2D(s.computedArray, 8, 8, DXGI_FORMAT_R32G32B32A32_FLOAT, D3D11_BIND_UNORDERED_ACCESS, 1, 2);
        ASSERT_EQ(device->CreateRenderTargetView(s.target, nullptr, s.targetView.out()), S_OK);
        ASSERT_EQ(device->CreateRenderTargetView(s.smallTarget, nullptr, s.smallTargetView.out()), S_OK);
        ASSERT_EQ(device->CreateShaderResourceView(s.image, nullptr, s.imageView.out()), S_OK);
        ASSERT_EQ(device->CreateShaderResourceView(s.imageArray, nullptr, s.imageArrayView.out()), S_OK);
        ASSERT_EQ(device->CreateUnorderedAccessView(s.computed, nullptr, s.computedView.out()), S_OK);
        ASSERT_EQ(device->CreateUnorderedAccessView(s.computedArray, nullptr, s.computedArrayView.out()), S_OK);
        const D3D11_SAMPLER_DESC samplerDesc = pipeSampler();
        ASSERT_EQ(device->CreateSamplerState(&samplerDesc, s.sampler.out()), S_OK);
    }
    void TearDown() override {
        context->ClearState();
        holder.reset();
        GfxPipeline::TearDown();
    }

    // Binds the whole valid pipeline.
    void bindAll() {
        context->ClearState();
        context->VSSetShader(s.vs, nullptr, 0);
        context->PSSetShader(s.ps, nullptr, 0);
        context->CSSetShader(s.cs, nullptr, 0);
        context->IASetInputLayout(s.layout);
        ID3D11Buffer* buffers[] = {s.vertices, s.instances};
        const UINT strides[] = {12, 16}, offsets[] = {0, 0};
        context->IASetVertexBuffers(0, 2, buffers, strides, offsets);
        context->IASetIndexBuffer(s.indices, DXGI_FORMAT_R16_UINT, 0);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        ID3D11RenderTargetView* targets[] = {s.targetView};
        context->OMSetRenderTargets(1, targets, nullptr);
        const D3D11_VIEWPORT viewport{0, 0, 8, 8, 0, 1};
        context->RSSetViewports(1, &viewport);
        ID3D11ShaderResourceView* views[] = {s.imageView};
        context->PSSetShaderResources(0, 1, views);
        ID3D11SamplerState* samplers[] = {s.sampler};
        context->PSSetSamplers(0, 1, samplers);
        ID3D11Buffer* constants[] = {s.constants};
        context->PSSetConstantBuffers(0, 1, constants);
        ID3D11UnorderedAccessView* uavs[] = {s.computedView};
        context->CSSetUnorderedAccessViews(0, 1, uavs, nullptr);
    }

    std::unique_ptr<PipeScene> holder{new PipeScene};
    PipeScene& s = *holder;
};

struct PipeDrawCase {
    const char* name;
    std::function<void(ID3D11DeviceContext*, PipeScene&)> change;
    std::function<void(ID3D11DeviceContext*)> call;
    const char* expected; // part of the one journal line, or null for none
    bool counted;
};

void pipeDrawTwoInstances(ID3D11DeviceContext* c) {
    c->DrawIndexedInstanced(3, 2, 0, 0, 0);
}

} // namespace

TEST_F(GfxPipelineDraws, EachBrokenDrawGivesItsJournalLineAndErrorsAreNotCounted) {
    const PipeDrawCase cases[] = {
        {"the valid draw", [](ID3D11DeviceContext*, PipeScene&) {}, pipeDrawTwoInstances, nullptr, true},
        {"no vertex shader", [](ID3D11DeviceContext* c, PipeScene&) { c->VSSetShader(nullptr, nullptr, 0); },
         pipeDrawTwoInstances, "no vertex shader is bound", false},
        {"layout made for another vertex shader",
         [](ID3D11DeviceContext* c, PipeScene& s) { c->IASetInputLayout(s.normalLayout); }, pipeDrawTwoInstances,
         "the input layout does not match the vertex shader", false},
        {"no input layout", [](ID3D11DeviceContext* c, PipeScene&) { c->IASetInputLayout(nullptr); },
         pipeDrawTwoInstances, "no input layout is bound", false},
        {"missing instance buffer",
         [](ID3D11DeviceContext* c, PipeScene&) {
             ID3D11Buffer* none[] = {nullptr};
             const UINT zero[] = {0};
             c->IASetVertexBuffers(1, 1, none, zero, zero);
         },
         pipeDrawTwoInstances, "no vertex buffer is bound in slot 1", false},
        {"no index buffer", [](ID3D11DeviceContext* c, PipeScene&) { c->IASetIndexBuffer(nullptr, DXGI_FORMAT_UNKNOWN, 0); },
         pipeDrawTwoInstances, "no index buffer is bound", false},
        {"index range past the buffer", [](ID3D11DeviceContext*, PipeScene&) {},
         [](ID3D11DeviceContext* c) { c->DrawIndexed(3, 1, 0); }, "overrun the index buffer", false},
        {"index offset past the buffer",
         [](ID3D11DeviceContext* c, PipeScene& s) { c->IASetIndexBuffer(s.indices, DXGI_FORMAT_R16_UINT, 2); },
         pipeDrawTwoInstances, "overrun the index buffer", false},
        {"32-bit indices read from 16-bit data",
         [](ID3D11DeviceContext* c, PipeScene& s) { c->IASetIndexBuffer(s.indices, DXGI_FORMAT_R32_UINT, 0); },
         [](ID3D11DeviceContext* c) { c->DrawIndexed(1, 0, 0); }, "vertex 65536 of POSITION0 overruns", false},
        {"base vertex past the vertices", [](ID3D11DeviceContext*, PipeScene&) {},
         [](ID3D11DeviceContext* c) { c->DrawIndexedInstanced(3, 1, 0, 1, 0); }, "vertex 3 of POSITION0 overruns",
         false},
        {"vertices past the buffer", [](ID3D11DeviceContext*, PipeScene&) {},
         [](ID3D11DeviceContext* c) { c->DrawInstanced(4, 1, 0, 0); }, "vertex 3 of POSITION0 overruns", false},
        {"third instance of two", [](ID3D11DeviceContext*, PipeScene&) {},
         [](ID3D11DeviceContext* c) { c->DrawIndexedInstanced(3, 3, 0, 0, 0); }, "instance 2 of TEXCOORD1 overruns",
         false},
        {"start instance past the buffer", [](ID3D11DeviceContext*, PipeScene&) {},
         [](ID3D11DeviceContext* c) { c->DrawInstanced(3, 1, 0, 2); }, "instance 2 of TEXCOORD1 overruns", false},
        {"instance buffer offset",
         [](ID3D11DeviceContext* c, PipeScene& s) {
             ID3D11Buffer* buffers[] = {s.instances};
             const UINT stride[] = {16}, offset[] = {4};
             c->IASetVertexBuffers(1, 1, buffers, stride, offset);
         },
         pipeDrawTwoInstances, "instance 1 of TEXCOORD1 overruns", false},
        {"no topology",
         [](ID3D11DeviceContext* c, PipeScene&) { c->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED); },
         pipeDrawTwoInstances, "no primitive topology", false},
        {"no viewport", [](ID3D11DeviceContext* c, PipeScene&) { c->RSSetViewports(0, nullptr); }, pipeDrawTwoInstances,
         "no viewport is set", false},
        {"render targets of two sizes",
         [](ID3D11DeviceContext* c, PipeScene& s) {
             ID3D11RenderTargetView* targets[] = {s.targetView, s.smallTargetView};
             c->OMSetRenderTargets(2, targets, nullptr);
         },
         pipeDrawTwoInstances, "render targets differ in size", false},
        {"missing shader resource",
         [](ID3D11DeviceContext* c, PipeScene&) {
             ID3D11ShaderResourceView* none[] = {nullptr};
             c->PSSetShaderResources(0, 1, none);
         },
         pipeDrawTwoInstances, "PS shader resource slot 0 (tex) is not bound", true},
        {"missing sampler",
         [](ID3D11DeviceContext* c, PipeScene&) {
             ID3D11SamplerState* none[] = {nullptr};
             c->PSSetSamplers(0, 1, none);
         },
         pipeDrawTwoInstances, "PS sampler slot 0 (smp) is not bound", true},
        {"missing constant buffer",
         [](ID3D11DeviceContext* c, PipeScene&) {
             ID3D11Buffer* none[] = {nullptr};
             c->PSSetConstantBuffers(0, 1, none);
         },
         pipeDrawTwoInstances, "PS constant buffer slot 0 (Look) is not bound", true},
        {"array view where a 2D texture is read",
         [](ID3D11DeviceContext* c, PipeScene& s) {
             ID3D11ShaderResourceView* views[] = {s.imageArrayView};
             c->PSSetShaderResources(0, 1, views);
         },
         pipeDrawTwoInstances, "PS shader resource slot 0 (tex) is read with dimension 4", false},
        {"the valid dispatch", [](ID3D11DeviceContext*, PipeScene&) {},
         [](ID3D11DeviceContext* c) { c->Dispatch(2, 2, 1); }, nullptr, true},
        {"65536 thread groups", [](ID3D11DeviceContext*, PipeScene&) {},
         [](ID3D11DeviceContext* c) { c->Dispatch(1, 65536, 1); }, "65536 thread groups in one dimension", false},
        {"no compute shader", [](ID3D11DeviceContext* c, PipeScene&) { c->CSSetShader(nullptr, nullptr, 0); },
         [](ID3D11DeviceContext* c) { c->Dispatch(1, 1, 1); }, "no compute shader is bound", false},
        {"missing unordered-access view",
         [](ID3D11DeviceContext* c, PipeScene&) {
             ID3D11UnorderedAccessView* none[] = {nullptr};
             c->CSSetUnorderedAccessViews(0, 1, none, nullptr);
         },
         [](ID3D11DeviceContext* c) { c->Dispatch(1, 1, 1); }, "CS unordered-access view slot 0 (target) is not bound",
         true},
        {"array UAV where a 2D texture is written",
         [](ID3D11DeviceContext* c, PipeScene& s) {
             ID3D11UnorderedAccessView* views[] = {s.computedArrayView};
             c->CSSetUnorderedAccessViews(0, 1, views, nullptr);
         },
         [](ID3D11DeviceContext* c) { c->Dispatch(1, 1, 1); }, "CS unordered-access view slot 0 (target) is read with",
         false},
    };
    for (const PipeDrawCase& c : cases) {
        SCOPED_TRACE(c.name);
        bindAll();
        c.change(context, s);
        pipe_tg::clearJournal();
        const D3D11_QUERY_DATA_PIPELINE_STATISTICS stats = pipeMeasure(device, context, [&] { c.call(context); });
        const std::vector<std::string> lines = pipe_tg::journal();
        if (c.expected) {
            ASSERT_EQ(lines.size(), 1u) << pipeJournalText();
            EXPECT_NE(lines[0].find(c.expected), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find(c.counted ? "WARNING" : "ERROR"), std::string::npos) << lines[0];
        } else {
            EXPECT_TRUE(lines.empty()) << pipeJournalText();
        }
        EXPECT_EQ(stats.IAVertices + stats.CSInvocations > 0, c.counted);
    }
    pipe_tg::clearJournal();
}

TEST_F(GfxPipelineDraws, PipelineStatisticsCountTheDrawsAndDispatchesBetweenBeginAndEnd) {
    bindAll();
    context->Draw(3, 0); // before Begin: not in the numbers
    const D3D11_QUERY_DATA_PIPELINE_STATISTICS stats = pipeMeasure(device, context, [&] {
        context->DrawIndexedInstanced(3, 2, 0, 0, 0); // 6 vertices, 2 triangles
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
        context->DrawInstanced(3, 1, 0, 1); // 3 vertices, 1 triangle
        context->Dispatch(2, 3, 1);         // 6 groups of 4x2x1 threads
        context->Dispatch(0, 5, 1);         // nothing
    });
    EXPECT_EQ(stats.IAVertices, 9u);
    EXPECT_EQ(stats.VSInvocations, 9u);
    EXPECT_EQ(stats.IAPrimitives, 3u);
    EXPECT_EQ(stats.CSInvocations, 48u);
    EXPECT_EQ(stats.PSInvocations, 3u * 64u); // the estimate: the viewport once per instance
    EXPECT_EQ(stats.GSInvocations, 0u);
    EXPECT_TRUE(pipe_tg::journal().empty()) << pipeJournalText();
}

namespace {

struct PipeRegionCase {
    const char* name;
    DXGI_FORMAT format;
    UINT blockBytes, block; // bytes per element or 4x4 block; 1 or 4
    UINT width, height, depth;
    D3D11_BOX box;
    UINT dstX, dstY, dstZ;
};

} // namespace

TEST_F(GfxPipeline, CopySubresourceRegionMovesExactlyTheBoxForEachFormat) {
    const PipeRegionCase cases[] = {
        {"rgba8 box", DXGI_FORMAT_R8G8B8A8_UNORM, 4, 1, 7, 5, 1, {1, 2, 0, 4, 5, 1}, 3, 0, 0},
        {"r32 float to the corner", DXGI_FORMAT_R32_FLOAT, 4, 1, 6, 6, 1, {0, 0, 0, 2, 3, 1}, 4, 3, 0},
        {"rgba16 float single texel", DXGI_FORMAT_R16G16B16A16_FLOAT, 8, 1, 3, 3, 1, {2, 2, 0, 3, 3, 1}, 0, 0, 0},
        {"r8 across the whole row", DXGI_FORMAT_R8_UNORM, 1, 1, 300, 2, 1, {0, 1, 0, 300, 2, 1}, 0, 0, 0},
        {"bc1 blocks", DXGI_FORMAT_BC1_UNORM, 8, 4, 16, 12, 1, {4, 4, 0, 12, 12, 1}, 8, 0, 0},
        {"bc3 one block", DXGI_FORMAT_BC3_UNORM, 16, 4, 8, 8, 1, {0, 4, 0, 4, 8, 1}, 4, 4, 0},
        {"3D r8 box", DXGI_FORMAT_R8_UNORM, 1, 1, 5, 4, 6, {1, 1, 2, 4, 3, 5}, 0, 1, 1},
        {"3D rgba8 one slice", DXGI_FORMAT_R8G8B8A8_UNORM, 4, 1, 3, 3, 3, {0, 0, 2, 3, 3, 3}, 0, 0, 0},
    };
    for (const PipeRegionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const UINT rowBytes = (c.width + c.block - 1) / c.block * c.blockBytes;
        const UINT rows = (c.height + c.block - 1) / c.block;
        const size_t sliceBytes = size_t(rowBytes) * rows;
        std::vector<uint8_t> srcBytes(sliceBytes * c.depth), dstBytes(sliceBytes * c.depth);
        for (size_t i = 0; i < srcBytes.size(); ++i) {
            srcBytes[i] = static_cast<uint8_t>(i * 7 + 3);
            dstBytes[i] = static_cast<uint8_t>(0xA0 ^ (i * 13));
        }
        std::vector<D3D11_SUBRESOURCE_DATA> srcInit(1, {srcBytes.data(), rowBytes, UINT(sliceBytes)});
        std::vector<D3D11_SUBRESOURCE_DATA> dstInit(1, {dstBytes.data(), rowBytes, UINT(sliceBytes)});
        PipeRef<ID3D11Resource> src, dst;
        if (c.depth > 1) {
            D3D11_TEXTURE3D_DESC desc = pipeTex3D(c.width, c.height, c.depth, 1, c.format);
            PipeRef<ID3D11Texture3D> a, b;
            ASSERT_EQ(device->CreateTexture3D(&desc, srcInit.data(), a.out()), S_OK);
            ASSERT_EQ(device->CreateTexture3D(&desc, dstInit.data(), b.out()), S_OK);
            a->QueryInterface(IID_ID3D11Resource, src.outVoid());
            b->QueryInterface(IID_ID3D11Resource, dst.outVoid());
        } else {
            D3D11_TEXTURE2D_DESC desc{c.width, c.height, 1, 1, c.format, {1, 0}, D3D11_USAGE_DEFAULT,
                                      D3D11_BIND_SHADER_RESOURCE, 0, 0};
            PipeRef<ID3D11Texture2D> a, b;
            ASSERT_EQ(device->CreateTexture2D(&desc, srcInit.data(), a.out()), S_OK);
            ASSERT_EQ(device->CreateTexture2D(&desc, dstInit.data(), b.out()), S_OK);
            a->QueryInterface(IID_ID3D11Resource, src.outVoid());
            b->QueryInterface(IID_ID3D11Resource, dst.outVoid());
        }
        context->CopySubresourceRegion(dst, 0, c.dstX, c.dstY, c.dstZ, src, 0, &c.box);
        // The model: the box's blocks, row by row, land at the destination point.
        std::vector<uint8_t> expected = dstBytes;
        const UINT boxRowBytes = (c.box.right - c.box.left + c.block - 1) / c.block * c.blockBytes;
        const UINT boxRows = (c.box.bottom - c.box.top + c.block - 1) / c.block;
        for (UINT z = 0; z < c.box.back - c.box.front; ++z)
            for (UINT row = 0; row < boxRows; ++row)
                std::memcpy(expected.data() + (c.dstZ + z) * sliceBytes + (c.dstY / c.block + row) * rowBytes +
                                c.dstX / c.block * c.blockBytes,
                            srcBytes.data() + (c.box.front + z) * sliceBytes + (c.box.top / c.block + row) * rowBytes +
                                c.box.left / c.block * c.blockBytes,
                            boxRowBytes);
        EXPECT_EQ(readBack(dst, 0, rowBytes, rows, c.depth), expected);
    }
    EXPECT_TRUE(pipe_tg::journal().empty()) << pipeJournalText();

    // Refused regions leave the destination alone.
    PipeRef<ID3D11Texture2D> bc, bcOther, rgba, r32;
    makeTexture2D(bc, 8, 8, DXGI_FORMAT_BC1_UNORM, D3D11_BIND_SHADER_RESOURCE);
    makeTexture2D(bcOther, 8, 8, DXGI_FORMAT_BC1_UNORM_SRGB, D3D11_BIND_SHADER_RESOURCE);
    makeTexture2D(rgba, 4, 4, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE);
    makeTexture2D(r32, 4, 4, DXGI_FORMAT_R32_FLOAT, D3D11_BIND_SHADER_RESOURCE);
    struct Refused {
        const char* name;
        std::function<void()> copy;
    };
    const D3D11_BOX halfBlock{0, 0, 0, 2, 4, 1}, whole4{0, 0, 0, 4, 4, 1}, pastEdge{2, 0, 0, 5, 4, 1};
    const Refused refused[] = {
        {"box off the 4x4 blocks", [&] { context->CopySubresourceRegion(bcOther, 0, 0, 0, 0, bc, 0, &halfBlock); }},
        {"destination off the blocks", [&] { context->CopySubresourceRegion(bcOther, 0, 2, 0, 0, bc, 0, &whole4); }},
        {"other format family", [&] { context->CopySubresourceRegion(r32, 0, 0, 0, 0, rgba, 0, nullptr); }},
        {"box past the source", [&] { context->CopySubresourceRegion(r32, 0, 0, 0, 0, r32, 0, &pastEdge); }},
        {"region past the destination", [&] { context->CopySubresourceRegion(bc, 0, 4, 4, 0, bcOther, 0, nullptr); }},
        {"missing subresource", [&] { context->CopySubresourceRegion(bc, 1, 0, 0, 0, bcOther, 0, nullptr); }},
    };
    for (const Refused& r : refused) {
        pipe_tg::clearJournal();
        r.copy();
        EXPECT_EQ(pipe_tg::journal().size(), 1u) << r.name;
    }
    pipe_tg::clearJournal();
}

namespace {

struct PipeUavClearCase {
    const char* name;
    DXGI_FORMAT format;
    bool asFloat;
    UINT uintValues[4];
    float floatValues[4];
    std::vector<uint8_t> element;
};

} // namespace

TEST_F(GfxPipeline, UnorderedAccessClearsEncodeInTheViewFormat) {
    const PipeUavClearCase cases[] = {
        {"r32 uint", DXGI_FORMAT_R32_UINT, false, {0xDEADBEEF, 1, 2, 3}, {}, {0xEF, 0xBE, 0xAD, 0xDE}},
        {"rgba8 keeps the low bits", DXGI_FORMAT_R8G8B8A8_UNORM, false, {0x1FF, 2, 0x30, 0x104}, {}, {0xFF, 2, 0x30, 4}},
        {"r11g11b10 raw bits", DXGI_FORMAT_R11G11B10_FLOAT, false, {0x7FF, 0, 0x3FF, 9}, {}, {0xFF, 0x07, 0xC0, 0xFF}},
        {"rgba16 uint", DXGI_FORMAT_R16G16B16A16_UINT, false, {1, 0x10002, 3, 0xFFFF}, {},
         {1, 0, 2, 0, 3, 0, 0xFF, 0xFF}},
        {"rgba16 float", DXGI_FORMAT_R16G16B16A16_FLOAT, true, {}, {1.0f, -2.0f, 0.5f, 0.0f},
         {0x00, 0x3C, 0x00, 0xC0, 0x00, 0x38, 0x00, 0x00}},
        {"r32 float", DXGI_FORMAT_R32_FLOAT, true, {}, {0.25f, 9, 9, 9}, {0x00, 0x00, 0x80, 0x3E}},
        {"rgba8 unorm from floats", DXGI_FORMAT_R8G8B8A8_UNORM, true, {}, {1.0f, 0.5f, 0.0f, 2.0f},
         {0xFF, 0x80, 0x00, 0xFF}},
    };
    for (const PipeUavClearCase& c : cases) {
        SCOPED_TRACE(c.name);
        PipeRef<ID3D11Texture2D> texture;
        PipeRef<ID3D11UnorderedAccessView> view;
        makeTexture2D(texture, 3, 2, c.format, D3D11_BIND_UNORDERED_ACCESS);
        ASSERT_EQ(device->CreateUnorderedAccessView(texture, nullptr, view.out()), S_OK);
        if (c.asFloat)
            context->ClearUnorderedAccessViewFloat(view, c.floatValues);
        else
            context->ClearUnorderedAccessViewUint(view, c.uintValues);
        const UINT bytes = static_cast<UINT>(c.element.size());
        const std::vector<uint8_t> read = readBack(texture, 0, 3 * bytes, 2);
        std::vector<uint8_t> expected;
        for (int i = 0; i < 6; ++i)
            expected.insert(expected.end(), c.element.begin(), c.element.end());
        EXPECT_EQ(read, expected);
    }
    EXPECT_TRUE(pipe_tg::journal().empty()) << pipeJournalText();

    // A structured buffer view clears only its elements, word by word.
    D3D11_BUFFER_DESC desc{64, D3D11_USAGE_DEFAULT, D3D11_BIND_UNORDERED_ACCESS, 0, D3D11_RESOURCE_MISC_BUFFER_STRUCTURED,
                           8};
    PipeRef<ID3D11Buffer> buffer;
    ASSERT_EQ(device->CreateBuffer(&desc, nullptr, buffer.out()), S_OK);
    D3D11_UNORDERED_ACCESS_VIEW_DESC viewDesc{DXGI_FORMAT_UNKNOWN, D3D11_UAV_DIMENSION_BUFFER, {}};
    viewDesc.Buffer = {2, 3, 0}; // bytes 16 to 40
    PipeRef<ID3D11UnorderedAccessView> bufferView;
    ASSERT_EQ(device->CreateUnorderedAccessView(buffer, &viewDesc, bufferView.out()), S_OK);
    const UINT word[4] = {0x01020304, 0, 0, 0};
    context->ClearUnorderedAccessViewUint(bufferView, word);
    std::vector<uint8_t> expected(64, 0);
    for (size_t at = 16; at < 40; at += 4) {
        expected[at] = 4;
        expected[at + 1] = 3;
        expected[at + 2] = 2;
        expected[at + 3] = 1;
    }
    EXPECT_EQ(readBack(buffer, 0, 64, 1), expected);
    const float floats[4] = {1, 1, 1, 1};
    context->ClearUnorderedAccessViewFloat(bufferView, floats); // structured views take words only
    EXPECT_EQ(pipe_tg::journal().size(), 1u);
    pipe_tg::clearJournal();

    // A UAV over W slices 1..2 of a 3D texture leaves slices 0 and 3 alone.
    D3D11_TEXTURE3D_DESC volumeDesc =
        pipeTex3D(2, 2, 4, 1, DXGI_FORMAT_R32_UINT, D3D11_USAGE_DEFAULT, D3D11_BIND_UNORDERED_ACCESS);
    PipeRef<ID3D11Texture3D> volume;
    ASSERT_EQ(device->CreateTexture3D(&volumeDesc, nullptr, volume.out()), S_OK);
    D3D11_UNORDERED_ACCESS_VIEW_DESC slices{DXGI_FORMAT_R32_UINT, D3D11_UAV_DIMENSION_TEXTURE3D, {}};
    slices.Texture3D = {0, 1, 2};
    PipeRef<ID3D11UnorderedAccessView> sliceView;
    ASSERT_EQ(device->CreateUnorderedAccessView(volume, &slices, sliceView.out()), S_OK);
    const UINT seven[4] = {7, 0, 0, 0};
    context->ClearUnorderedAccessViewUint(sliceView, seven);
    const std::vector<uint8_t> read = readBack(volume, 0, 8, 2, 4);
    ASSERT_EQ(read.size(), 64u);
    for (size_t slice = 0; slice < 4; ++slice) {
        const uint8_t value = slice == 1 || slice == 2 ? 7 : 0;
        for (size_t i = 0; i < 16; i += 4)
            EXPECT_EQ(read[slice * 16 + i], value) << "slice " << slice;
    }
    EXPECT_TRUE(pipe_tg::journal().empty()) << pipeJournalText();
}

TEST_F(GfxPipeline, VolumeAndLineTexturesRoundTripThroughUpdateMapAndCopy) {
    // 3D: UpdateSubresource with a box spanning slices, read through Map's depth pitch.
    D3D11_TEXTURE3D_DESC desc = pipeTex3D(3, 2, 4, 2, DXGI_FORMAT_R16_FLOAT);
    PipeRef<ID3D11Texture3D> volume;
    ASSERT_EQ(device->CreateTexture3D(&desc, nullptr, volume.out()), S_OK);
    std::vector<uint8_t> patch(2 * 6 * 3); // box 2 wide, 1 high, 3 deep; our pitches 6 and 12
    for (size_t i = 0; i < patch.size(); ++i)
        patch[i] = static_cast<uint8_t>(i + 1);
    const D3D11_BOX box{1, 1, 1, 3, 2, 4};
    context->UpdateSubresource(volume, 0, &box, patch.data(), 6, 12);
    const std::vector<uint8_t> read = readBack(volume, 0, 6, 2, 4);
    ASSERT_EQ(read.size(), 48u);
    std::vector<uint8_t> expected(48, 0);
    for (UINT z = 0; z < 3; ++z)
        for (UINT b = 0; b < 4; ++b)
            expected[(1 + z) * 12 + 6 + 2 + b] = patch[z * 12 + b];
    EXPECT_EQ(read, expected);
    // Mip 1 is 1x1x2 and has its own memory.
    const uint8_t half[4] = {0x11, 0x22, 0x33, 0x44};
    context->UpdateSubresource(volume, 1, nullptr, half, 2, 2);
    EXPECT_EQ(readBack(volume, 1, 2, 1, 2), std::vector<uint8_t>(half, half + 4));
    // A box past the depth is refused.
    const D3D11_BOX deep{0, 0, 3, 1, 1, 5};
    context->UpdateSubresource(volume, 0, &deep, patch.data(), 6, 12);
    EXPECT_EQ(pipe_tg::journal().size(), 1u);
    pipe_tg::clearJournal();

    // A render-target view of W slice 2 of mip 0 clears that slice only.
    D3D11_TEXTURE3D_DESC targetDesc = pipeTex3D(2, 1, 4, 1, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_USAGE_DEFAULT,
                                                D3D11_BIND_RENDER_TARGET);
    PipeRef<ID3D11Texture3D> target;
    ASSERT_EQ(device->CreateTexture3D(&targetDesc, nullptr, target.out()), S_OK);
    D3D11_RENDER_TARGET_VIEW_DESC sliceDesc{DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_RTV_DIMENSION_TEXTURE3D, {}};
    sliceDesc.Texture3D = {0, 2, 1};
    PipeRef<ID3D11RenderTargetView> sliceView;
    ASSERT_EQ(device->CreateRenderTargetView(target, &sliceDesc, sliceView.out()), S_OK);
    const float red[4] = {1, 0, 0, 1};
    context->ClearRenderTargetView(sliceView, red);
    std::vector<uint8_t> cleared(32, 0);
    for (size_t at = 16; at < 24; at += 4) {
        cleared[at] = 0xFF;
        cleared[at + 3] = 0xFF;
    }
    EXPECT_EQ(readBack(target, 0, 8, 1, 4), cleared);

    // 1D arrays: one row per subresource, initial data per slice and mip.
    const uint8_t slice0[] = {1, 2, 3, 4, 5, 6, 7, 8}, mip1[] = {9, 10, 11, 12}, slice1[] = {21, 22, 23, 24, 25, 26, 27, 28},
                  mip1b[] = {29, 30, 31, 32};
    const D3D11_SUBRESOURCE_DATA lineInit[] = {{slice0, 0, 0}, {mip1, 0, 0}, {slice1, 0, 0}, {mip1b, 0, 0}};
    D3D11_TEXTURE1D_DESC lineDesc = pipeTex1D(2, 2, 2, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_USAGE_IMMUTABLE);
    PipeRef<ID3D11Texture1D> line;
    ASSERT_EQ(device->CreateTexture1D(&lineDesc, lineInit, line.out()), S_OK);
    EXPECT_EQ(readBack(line, 3, 4, 1), std::vector<uint8_t>(mip1b, mip1b + 4));
    EXPECT_EQ(readBack(line, 2, 8, 1), std::vector<uint8_t>(slice1, slice1 + 8));
    EXPECT_TRUE(pipe_tg::journal().empty()) << pipeJournalText();
}

TEST_F(GfxPipeline, GenerateMipsAveragesEachLevelFromTheOneAbove) {
    PipeRef<ID3D11Texture2D> texture;
    makeTexture2D(texture, 4, 2, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET, 0,
                  1, D3D11_RESOURCE_MISC_GENERATE_MIPS);
    // Texels 0..7 with red = 10 * texel, green 200 on the left half.
    std::vector<uint8_t> top;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            top.insert(top.end(), {uint8_t(10 * (y * 4 + x)), uint8_t(x < 2 ? 200 : 0), 0, 255});
    context->UpdateSubresource(texture, 0, nullptr, top.data(), 16, 0);
    PipeRef<ID3D11ShaderResourceView> view;
    ASSERT_EQ(device->CreateShaderResourceView(texture, nullptr, view.out()), S_OK);
    context->GenerateMips(view);
    // Mip 1 (2x1): averages of 2x2 blocks; mip 2 (1x1): of mip 1's two texels (clamped).
    EXPECT_EQ(readBack(texture, 1, 8, 1), (std::vector<uint8_t>{25, 200, 0, 255, 45, 0, 0, 255}));
    EXPECT_EQ(readBack(texture, 2, 4, 1), (std::vector<uint8_t>{35, 100, 0, 255}));
    EXPECT_TRUE(pipe_tg::journal().empty()) << pipeJournalText();

    PipeRef<ID3D11Texture2D> plain;
    makeTexture2D(plain, 4, 4, DXGI_FORMAT_R8G8B8A8_UNORM, D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET, 0);
    ASSERT_EQ(device->CreateShaderResourceView(plain, nullptr, view.out()), S_OK);
    context->GenerateMips(view); // made without GENERATE_MIPS
    EXPECT_TRUE(pipeJournalHas("GenerateMips"));
    pipe_tg::clearJournal();
}

TEST_F(GfxPipeline, AnnotationsNestEventsAndWriteThemToTheTrace) {
    const std::string file = "annotations.json";
    plat::testing::setConfig("BRK_TRACE_FILE", file);
    plat::misc::resetTrace();
    PipeRef<ID3DUserDefinedAnnotation> annotation;
    ASSERT_EQ(context->QueryInterface(IID_ID3DUserDefinedAnnotation, annotation.outVoid()), S_OK);
    EXPECT_EQ(annotation->GetStatus(), TRUE);
    EXPECT_EQ(annotation->BeginEvent(L"Shadow pass"), 0);
    EXPECT_EQ(annotation->BeginEvent(L"Cascade \u00e9"), 1);
    annotation->SetMarker(L"Flip");
    EXPECT_EQ(annotation->EndEvent(), 1);
    EXPECT_EQ(annotation->EndEvent(), 0);
    EXPECT_EQ(annotation->EndEvent(), -1);
    EXPECT_EQ(pipe_tg::journal().size(), 1u);
    pipe_tg::clearJournal();
    // It leads back to the context.
    PipeRef<ID3D11DeviceContext> back;
    ASSERT_EQ(annotation->QueryInterface(IID_ID3D11DeviceContext, back.outVoid()), S_OK);
    EXPECT_EQ(back.p, context.p);
    ASSERT_TRUE(plat::misc::writeTrace());
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    for (const char* part : {"\"Shadow pass\"", "\"Cascade \xc3\xa9\"", "\"Flip\"", "\"D3D11\""})
        EXPECT_NE(text.str().find(part), std::string::npos) << part << " in " << text.str();
    plat::testing::resetConfig();
    plat::misc::resetTrace();
}
