// The ambient-occlusion pass on the Direct3D device: its textures, pipeline objects and
// shaders, the saved pipeline state, and the passes of a frame.
#include "game/render/AmbientOcclusionPass_Gpu.h"
#include "game/render/AmbientOcclusionPass_Shaders.h"

#include <plat/d3dcompiler.h>

#include <cfloat>
#include <cstring>
#include <map>
#include <vector>
#include <string>
#include <tuple>

namespace QNL::AmbientOcclusionPass::gpu {

namespace {

template <class T> void release(T*& object) {
    if (object)
        object->Release();
    object = nullptr;
}

// A texture with the views its bind flags ask for.
struct PassTexture {
    ID3D11Texture2D* texture = nullptr;
    ID3D11RenderTargetView* target = nullptr;
    ID3D11ShaderResourceView* view = nullptr;
    ID3D11UnorderedAccessView* access = nullptr;

    void make(ID3D11Device* device, uint32_t width, uint32_t height, DXGI_FORMAT format, bool unordered) {
        D3D11_TEXTURE2D_DESC description{};
        description.Width = width ? width : 1;
        description.Height = height ? height : 1;
        description.MipLevels = 1;
        description.ArraySize = 1;
        description.Format = format;
        description.SampleDesc.Count = 1;
        description.Usage = D3D11_USAGE_DEFAULT;
        description.BindFlags = D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE |
                                (unordered ? UINT(D3D11_BIND_UNORDERED_ACCESS) : 0u);
        if (FAILED(device->CreateTexture2D(&description, nullptr, &texture)))
            return;
        device->CreateRenderTargetView(texture, nullptr, &target);
        device->CreateShaderResourceView(texture, nullptr, &view);
        if (unordered)
            device->CreateUnorderedAccessView(texture, nullptr, &access);
    }
    void drop() {
        release(access);
        release(view);
        release(target);
        release(texture);
    }
};

struct Textures {
    PassTexture linearDepth, halfLinearDepth, lineOcclusion, occlusion, occlusionDepth, blurredRows;
    uint32_t width = 0, height = 0;
    bool made = false;
    bool fullResolution = true;

    void make(ID3D11Device* device, uint32_t w, uint32_t h, uint32_t aoW, uint32_t aoH, bool full) {
        linearDepth.make(device, w, h, DXGI_FORMAT_R32_FLOAT, false);
        halfLinearDepth.make(device, w / 2, h / 2, DXGI_FORMAT_R32_FLOAT, false);
        lineOcclusion.make(device, aoW, aoH, DXGI_FORMAT_R16_FLOAT, true);
        occlusion.make(device, aoW, aoH, DXGI_FORMAT_R16_FLOAT, true);
        occlusionDepth.make(device, w, h, DXGI_FORMAT_R16G16_FLOAT, true);
        blurredRows.make(device, w, h, DXGI_FORMAT_R16G16_FLOAT, true);
        width = w;
        height = h;
        fullResolution = full;
        made = true;
    }
    void drop() {
        for (PassTexture* t : {&blurredRows, &occlusionDepth, &occlusion, &lineOcclusion, &halfLinearDepth, &linearDepth})
            t->drop();
        made = false;
    }
};

struct DeviceObjects {
    ID3D11Device* device = nullptr;
    ID3D11RasterizerState* raster = nullptr;
    ID3D11DepthStencilState* depthStencil = nullptr;
    ID3D11BlendState* noBlend = nullptr;
    ID3D11BlendState* multiplyBlend = nullptr;
    ID3D11SamplerState* pointClamp = nullptr;
    ID3D11SamplerState* linearClamp = nullptr;
    ID3D11Buffer* constants = nullptr;
    ID3D11VertexShader* fullScreen = nullptr;
    ID3D11PixelShader* linearise = nullptr;
    ID3D11PixelShader* downsample = nullptr;
    ID3D11PixelShader* composite = nullptr;
    // Compute variants by (kind, index): kinds 0 rows, 1 columns, 2 pair row blur,
    // 3 split row blur, 4 column blur, 5 column blur with the composite, 6 split row blur
    // over the depth buffer, 7 rows and 8 columns over the depth buffer.
    std::map<std::pair<int, int>, ID3D11ComputeShader*> compute;

    void drop() {
        for (auto& entry : compute)
            release(entry.second);
        compute.clear();
        release(composite);
        release(downsample);
        release(linearise);
        release(fullScreen);
        release(constants);
        release(linearClamp);
        release(pointClamp);
        release(multiplyBlend);
        release(noBlend);
        release(depthStencil);
        release(raster);
        device = nullptr;
    }
};

// The output's texture and an unordered-access view of it, when the output has one; for the
// column blur that writes the occlusion factor itself.
struct OutputAccess {
    ID3D11Resource* resource = nullptr;
    ID3D11UnorderedAccessView* access = nullptr;

    void drop() {
        release(access);
        release(resource);
    }
};

struct GpuState {
    ID3D11ShaderResourceView* depthView = nullptr;
    uint32_t depthWidth = 0, depthHeight = 0, depthSamples = 1;
    Textures textures;
    DeviceObjects objects;
    OutputAccess output;
};

GpuState& gpuState() {
    static GpuState state;
    return state;
}

// Bytecode of one shader of the pass; empty when it does not compile.
std::string compile(const char* body, const char* profile, const std::vector<D3D_SHADER_MACRO>& defines) {
    const std::string source = std::string(shaderCommon) + body;
    std::vector<D3D_SHADER_MACRO> macros = defines;
    macros.push_back({nullptr, nullptr});
    ID3DBlob* code = nullptr;
    ID3DBlob* messages = nullptr;
    const HRESULT hr = D3DCompile(source.data(), source.size(), "ambientOcclusion", macros.data(), nullptr, "main",
                                  profile, 0, 0, &code, &messages);
    release(messages);
    if (FAILED(hr) || !code)
        return {};
    std::string bytes(static_cast<const char*>(code->GetBufferPointer()), code->GetBufferSize());
    code->Release();
    return bytes;
}

ID3D11ComputeShader* computeShader(DeviceObjects& objects, int kind, int index) {
    ID3D11ComputeShader*& shader = objects.compute[{kind, index}];
    if (shader)
        return shader;
    const bool line = kind < 2 || kind > 6;
    const std::string number = std::to_string(line ? index + 1 : index);
    std::vector<D3D_SHADER_MACRO> defines;
    defines.push_back({line ? "STEP" : "BLUR_INDEX", number.c_str()});
    if (kind == 1 || kind == 4 || kind == 5 || kind == 8)
        defines.push_back({"COLUMNS", "1"});
    if (kind == 5)
        defines.push_back({"COMPOSITE", "1"});
    if (kind == 3 || kind == 6)
        defines.push_back({"SPLIT", "1"});
    if (kind >= 6)
        defines.push_back({"DEPTH_BUFFER", "1"});
    const std::string body = line ? lineOcclusionCS() : blurCS(index);
    const std::string code = compile(body.c_str(), "cs_5_0", defines);
    if (!code.empty())
        objects.device->CreateComputeShader(code.data(), code.size(), nullptr, &shader);
    return shader;
}

void makeDeviceObjects(ID3D11Device* device) {
    DeviceObjects& o = gpuState().objects;
    o.drop();
    o.device = device;
    D3D11_RASTERIZER_DESC raster{};
    raster.FillMode = D3D11_FILL_SOLID;
    raster.CullMode = D3D11_CULL_BACK;
    raster.DepthClipEnable = TRUE;
    device->CreateRasterizerState(&raster, &o.raster);
    D3D11_DEPTH_STENCIL_DESC depth{};
    depth.DepthEnable = FALSE;
    depth.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ZERO;
    depth.DepthFunc = D3D11_COMPARISON_NEVER;
    depth.StencilReadMask = depth.StencilWriteMask = 0xFF;
    depth.FrontFace = {D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, D3D11_STENCIL_OP_KEEP, D3D11_COMPARISON_ALWAYS};
    depth.BackFace = depth.FrontFace;
    device->CreateDepthStencilState(&depth, &o.depthStencil);
    D3D11_BLEND_DESC blend{};
    blend.IndependentBlendEnable = TRUE;
    for (auto& target : blend.RenderTarget) {
        target.SrcBlend = target.SrcBlendAlpha = D3D11_BLEND_ONE;
        target.DestBlend = target.DestBlendAlpha = D3D11_BLEND_ZERO;
        target.BlendOp = target.BlendOpAlpha = D3D11_BLEND_OP_ADD;
        target.RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    }
    device->CreateBlendState(&blend, &o.noBlend);
    blend.RenderTarget[0].BlendEnable = TRUE;
    blend.RenderTarget[0].SrcBlend = D3D11_BLEND_ZERO;
    blend.RenderTarget[0].DestBlend = D3D11_BLEND_SRC_COLOR;
    blend.RenderTarget[0].SrcBlendAlpha = D3D11_BLEND_ZERO;
    blend.RenderTarget[0].DestBlendAlpha = D3D11_BLEND_ONE;
    device->CreateBlendState(&blend, &o.multiplyBlend);
    D3D11_SAMPLER_DESC sampler{};
    sampler.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
    sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    sampler.MaxAnisotropy = 1;
    sampler.ComparisonFunc = D3D11_COMPARISON_NEVER;
    sampler.MinLOD = -FLT_MAX;
    sampler.MaxLOD = FLT_MAX;
    device->CreateSamplerState(&sampler, &o.pointClamp);
    sampler.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    device->CreateSamplerState(&sampler, &o.linearClamp);
    D3D11_BUFFER_DESC buffer{};
    buffer.ByteWidth = sizeof(GlobalConstants);
    buffer.Usage = D3D11_USAGE_DEFAULT;
    buffer.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
    device->CreateBuffer(&buffer, nullptr, &o.constants);
    const std::string vs = compile(fullScreenVS, "vs_5_0", {});
    if (!vs.empty())
        device->CreateVertexShader(vs.data(), vs.size(), nullptr, &o.fullScreen);
    const std::pair<const char*, ID3D11PixelShader**> pixel[] = {
        {lineariseDepthPS, &o.linearise}, {downsampleDepthPS, &o.downsample},
        {compositePS, &o.composite}};
    for (const auto& p : pixel) {
        const std::string code = compile(p.first, "ps_5_0", {});
        if (!code.empty())
            device->CreatePixelShader(code.data(), code.size(), nullptr, p.second);
    }
}

// What the pass changes of the immediate context, read before and written back after.
class PipelineStateBackup {
public:
    explicit PipelineStateBackup(ID3D11DeviceContext* context) : context_(context) {
        UINT viewports = 1;
        context->RSGetViewports(&viewports, &viewport_);
        viewportCount_ = viewports;
        context->GetPredication(&predicate_, &predicateValue_);
        context->IAGetPrimitiveTopology(&topology_);
        context->IAGetInputLayout(&layout_);
        context->VSGetShader(&vs_, nullptr, nullptr);
        context->HSGetShader(&hs_, nullptr, nullptr);
        context->DSGetShader(&ds_, nullptr, nullptr);
        context->GSGetShader(&gs_, nullptr, nullptr);
        context->PSGetShader(&ps_, nullptr, nullptr);
        context->CSGetShader(&cs_, nullptr, nullptr);
        context->PSGetShaderResources(0, 4, psResources_);
        context->CSGetShaderResources(0, 4, csResources_);
        context->PSGetSamplers(0, 4, psSamplers_);
        context->CSGetSamplers(0, 4, csSamplers_);
        context->VSGetConstantBuffers(0, 1, &vsConstants_);
        context->PSGetConstantBuffers(0, 1, &psConstants_);
        context->CSGetConstantBuffers(0, 1, &csConstants_);
        context->RSGetState(&raster_);
        context->OMGetDepthStencilState(&depthStencil_, &stencilRef_);
        context->OMGetBlendState(&blend_, blendFactor_, &sampleMask_);
        context->OMGetRenderTargets(3, targets_, &depthView_);
        context->CSGetUnorderedAccessViews(0, 1, &access_);
    }
    ~PipelineStateBackup() {
        ID3D11DeviceContext* c = context_;
        if (viewportCount_)
            c->RSSetViewports(1, &viewport_);
        c->SetPredication(predicate_, predicateValue_);
        c->IASetPrimitiveTopology(topology_);
        c->IASetInputLayout(layout_);
        c->VSSetShader(vs_, nullptr, 0);
        c->HSSetShader(hs_, nullptr, 0);
        c->DSSetShader(ds_, nullptr, 0);
        c->GSSetShader(gs_, nullptr, 0);
        c->PSSetShader(ps_, nullptr, 0);
        c->CSSetShader(cs_, nullptr, 0);
        c->OMSetRenderTargets(3, targets_, depthView_);
        const UINT initialCount = 0;
        c->CSSetUnorderedAccessViews(0, 1, &access_, &initialCount);
        c->PSSetShaderResources(0, 4, psResources_);
        c->CSSetShaderResources(0, 4, csResources_);
        c->PSSetSamplers(0, 4, psSamplers_);
        c->CSSetSamplers(0, 4, csSamplers_);
        c->VSSetConstantBuffers(0, 1, &vsConstants_);
        c->PSSetConstantBuffers(0, 1, &psConstants_);
        c->CSSetConstantBuffers(0, 1, &csConstants_);
        c->RSSetState(raster_);
        c->OMSetDepthStencilState(depthStencil_, stencilRef_);
        c->OMSetBlendState(blend_, blendFactor_, sampleMask_);
        release(predicate_);
        release(layout_);
        release(vs_);
        release(hs_);
        release(ds_);
        release(gs_);
        release(ps_);
        release(cs_);
        for (int i = 0; i < 4; ++i) {
            release(psResources_[i]);
            release(csResources_[i]);
            release(psSamplers_[i]);
            release(csSamplers_[i]);
        }
        release(vsConstants_);
        release(psConstants_);
        release(csConstants_);
        release(raster_);
        release(depthStencil_);
        release(blend_);
        for (ID3D11RenderTargetView*& target : targets_)
            release(target);
        release(depthView_);
        release(access_);
    }
    PipelineStateBackup(const PipelineStateBackup&) = delete;
    PipelineStateBackup& operator=(const PipelineStateBackup&) = delete;

private:
    ID3D11DeviceContext* context_;
    D3D11_VIEWPORT viewport_{};
    UINT viewportCount_ = 0;
    ID3D11Predicate* predicate_ = nullptr;
    BOOL predicateValue_ = FALSE;
    D3D11_PRIMITIVE_TOPOLOGY topology_ = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    ID3D11InputLayout* layout_ = nullptr;
    ID3D11VertexShader* vs_ = nullptr;
    ID3D11HullShader* hs_ = nullptr;
    ID3D11DomainShader* ds_ = nullptr;
    ID3D11GeometryShader* gs_ = nullptr;
    ID3D11PixelShader* ps_ = nullptr;
    ID3D11ComputeShader* cs_ = nullptr;
    ID3D11ShaderResourceView* psResources_[4] = {};
    ID3D11ShaderResourceView* csResources_[4] = {};
    ID3D11SamplerState* psSamplers_[4] = {};
    ID3D11SamplerState* csSamplers_[4] = {};
    ID3D11Buffer* vsConstants_ = nullptr;
    ID3D11Buffer* psConstants_ = nullptr;
    ID3D11Buffer* csConstants_ = nullptr;
    ID3D11RasterizerState* raster_ = nullptr;
    ID3D11DepthStencilState* depthStencil_ = nullptr;
    UINT stencilRef_ = 0;
    ID3D11BlendState* blend_ = nullptr;
    FLOAT blendFactor_[4] = {};
    UINT sampleMask_ = 0xFFFFFFFF;
    ID3D11RenderTargetView* targets_[3] = {};
    ID3D11DepthStencilView* depthView_ = nullptr;
    ID3D11UnorderedAccessView* access_ = nullptr;
};

void unbindTargets(ID3D11DeviceContext* context) {
    context->OMSetRenderTargets(0, nullptr, nullptr);
}

void setUav(ID3D11DeviceContext* context, ID3D11UnorderedAccessView* view) {
    const UINT initialCount = 0;
    context->CSSetUnorderedAccessViews(0, 1, &view, &initialCount);
}

void setResource(ID3D11DeviceContext* context, UINT slot, ID3D11ShaderResourceView* view) {
    context->CSSetShaderResources(slot, 1, &view);
}

void draw(ID3D11DeviceContext* context, const Frame& frame, Step step) {
    if (frame.steps & step)
        context->Draw(3, 0);
}

void dispatch(ID3D11DeviceContext* context, const Frame& frame, Step step, const uint32_t (&groups)[3]) {
    if (frame.steps & step)
        context->Dispatch(groups[0], groups[1], groups[2]);
}

// An unordered-access view of the output when it is a one-channel 8-bit texture of the
// frame's size that allows one (kept while the output stays); else none.
ID3D11UnorderedAccessView* outputAccess(ID3D11Device* device, ID3D11RenderTargetView* output, const Frame& frame) {
    OutputAccess& o = gpuState().output;
    ID3D11Resource* resource = nullptr;
    if (output)
        output->GetResource(&resource);
    if (resource == o.resource) {
        release(resource);
        return o.access;
    }
    o.drop();
    o.resource = resource;
    if (!resource)
        return nullptr;
    D3D11_RESOURCE_DIMENSION dimension = D3D11_RESOURCE_DIMENSION_UNKNOWN;
    resource->GetType(&dimension);
    if (dimension != D3D11_RESOURCE_DIMENSION_TEXTURE2D)
        return nullptr;
    D3D11_TEXTURE2D_DESC description{};
    static_cast<ID3D11Texture2D*>(resource)->GetDesc(&description);
    if ((description.BindFlags & D3D11_BIND_UNORDERED_ACCESS) && description.Format == DXGI_FORMAT_R8_UNORM &&
        description.Width == frame.width && description.Height == frame.height && description.SampleDesc.Count == 1)
        device->CreateUnorderedAccessView(resource, nullptr, &o.access);
    return o.access;
}

} // namespace

bool setDepth(ID3D11Device* device, ID3D11Texture2D* depth, const D3D11_TEXTURE2D_DESC& description) {
    GpuState& s = gpuState();
    s.depthWidth = description.Width;
    s.depthHeight = description.Height;
    s.depthSamples = description.SampleDesc.Count;
    release(s.depthView);
    D3D11_SHADER_RESOURCE_VIEW_DESC view{};
    view.Format = DXGI_FORMAT_R24_UNORM_X8_TYPELESS;
    view.ViewDimension =
        description.SampleDesc.Count > 1 ? D3D11_SRV_DIMENSION_TEXTURE2DMS : D3D11_SRV_DIMENSION_TEXTURE2D;
    view.Texture2D.MostDetailedMip = 0;
    view.Texture2D.MipLevels = 1;
    if (!device || FAILED(device->CreateShaderResourceView(depth, &view, &s.depthView))) {
        s.depthView = nullptr;
        return false;
    }
    return true;
}

bool hasDepth() {
    return gpuState().depthView != nullptr;
}

void depthSize(uint32_t* width, uint32_t* height) {
    *width = gpuState().depthWidth;
    *height = gpuState().depthHeight;
}

void releaseTextures() {
    gpuState().textures.drop();
    gpuState().output.drop();
}

void releaseAll() {
    GpuState& s = gpuState();
    s.output.drop();
    s.textures.drop();
    s.objects.drop();
    release(s.depthView);
}

void prepare(ID3D11Device* device, int stepIndex, int blurIndex, bool fullResolution) {
    DeviceObjects& o = gpuState().objects;
    if (o.device != device)
        makeDeviceObjects(device);
    computeShader(o, 0, stepIndex);
    computeShader(o, 1, stepIndex);
    computeShader(o, fullResolution ? 2 : 3, blurIndex);
    if (!fullResolution) {
        computeShader(o, 6, blurIndex);
        computeShader(o, 7, stepIndex);
        computeShader(o, 8, stepIndex);
    }
    computeShader(o, 4, blurIndex);
    computeShader(o, 5, blurIndex);
}

void run(ID3D11Device* device, ID3D11DeviceContext* context, ID3D11RenderTargetView* output, const Frame& frame) {
    GpuState& s = gpuState();
    DeviceObjects& o = s.objects;
    if (o.device != device)
        makeDeviceObjects(device);
    Textures& t = s.textures;
    if (t.made && (t.width != frame.width || t.height != frame.height || t.fullResolution != frame.fullResolution))
        t.drop();
    if (!t.made)
        t.make(device, frame.width, frame.height, frame.dispatches.aoWidth, frame.dispatches.aoHeight,
               frame.fullResolution);
    context->UpdateSubresource(o.constants, 0, nullptr, &frame.constants, 0, 0);

    PipelineStateBackup backup(context);
    const D3D11_VIEWPORT full{0.0f, 0.0f, float(frame.width), float(frame.height), 0.0f, 1.0f};
    context->SetPredication(nullptr, FALSE);
    context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context->IASetInputLayout(nullptr);
    context->RSSetState(o.raster);
    context->RSSetViewports(1, &full);
    context->VSSetShader(o.fullScreen, nullptr, 0);
    context->HSSetShader(nullptr, nullptr, 0);
    context->DSSetShader(nullptr, nullptr, 0);
    context->GSSetShader(nullptr, nullptr, 0);
    context->CSSetShader(nullptr, nullptr, 0);
    context->PSSetSamplers(0, 1, &o.pointClamp);
    context->VSSetConstantBuffers(0, 1, &o.constants);
    context->PSSetConstantBuffers(0, 1, &o.constants);
    context->OMSetDepthStencilState(o.depthStencil, 0);
    context->OMSetBlendState(o.noBlend, nullptr, 0xFFFFFFFF);

    // At half resolution the line passes and the row blur linearise the depth they read
    // themselves, without the full-resolution or the half-resolution linear depth.
    const bool ofDepth = frame.fold && !frame.fullResolution && s.depthSamples == 1 &&
                         computeShader(o, 7, frame.stepIndex) && computeShader(o, 8, frame.stepIndex);
    ID3D11ComputeShader* rowBlurOfDepth = ofDepth ? computeShader(o, 6, frame.blurIndex) : nullptr;
    // Linear depth, and every second one at half resolution.
    if (!rowBlurOfDepth) {
        context->OMSetRenderTargets(1, &t.linearDepth.target, nullptr);
        context->PSSetShader(o.linearise, nullptr, 0);
        context->PSSetShaderResources(0, 1, &s.depthView);
        draw(context, frame, lineariseStep);
    }
    if (!frame.fullResolution && !rowBlurOfDepth) {
        context->OMSetRenderTargets(1, &t.halfLinearDepth.target, nullptr);
        context->PSSetShader(o.downsample, nullptr, 0);
        context->PSSetShaderResources(0, 1, &t.linearDepth.view);
        const D3D11_VIEWPORT half{0.0f, 0.0f, float(frame.width) * 0.5f, float(frame.height) * 0.5f, 0.0f, 1.0f};
        context->RSSetViewports(1, &half);
        draw(context, frame, downsampleStep);
    }

    // Occlusion along rows, then columns.
    unbindTargets(context);
    ID3D11ShaderResourceView* none = nullptr;
    context->PSSetShaderResources(0, 1, &none);
    ID3D11ShaderResourceView* source =
        rowBlurOfDepth ? s.depthView : (frame.fullResolution ? t.linearDepth : t.halfLinearDepth).view;
    PassTexture& result = frame.fullResolution ? t.occlusionDepth : t.occlusion;
    const Dispatches& d = frame.dispatches;
    context->CSSetConstantBuffers(0, 1, &o.constants);
    context->CSSetSamplers(0, 1, &o.pointClamp);
    setUav(context, t.lineOcclusion.access);
    setResource(context, 0, source);
    context->CSSetShader(computeShader(o, rowBlurOfDepth ? 7 : 0, frame.stepIndex), nullptr, 0);
    dispatch(context, frame, rowsStep, d.rows);
    setUav(context, result.access);
    setResource(context, 1, t.lineOcclusion.view);
    context->CSSetShader(computeShader(o, rowBlurOfDepth ? 8 : 1, frame.stepIndex), nullptr, 0);
    dispatch(context, frame, columnsStep, d.columns);

    // The depth-aware blur along rows, then columns.
    setUav(context, nullptr);
    setResource(context, 1, nullptr);
    setResource(context, 0, result.view);
    setResource(context, 1, rowBlurOfDepth ? s.depthView : t.linearDepth.view);
    ID3D11SamplerState* samplers[2] = {o.pointClamp, o.linearClamp};
    context->CSSetSamplers(0, 2, samplers);
    context->CSSetShader(
        rowBlurOfDepth ? rowBlurOfDepth : computeShader(o, frame.fullResolution ? 2 : 3, frame.blurIndex), nullptr, 0);
    setUav(context, t.blurredRows.access);
    dispatch(context, frame, rowBlurStep, d.rowBlur);
    setResource(context, 0, nullptr);
    setResource(context, 1, nullptr);
    // Without blending, the column blur writes the occlusion factor into the output itself
    // when the output allows it: the composite's picture without its full-screen draw.
    ID3D11UnorderedAccessView* direct = frame.fold && !frame.blend ? outputAccess(device, output, frame) : nullptr;
    ID3D11ComputeShader* columnComposite = direct ? computeShader(o, 5, frame.blurIndex) : nullptr;
    setUav(context, columnComposite ? direct : t.occlusionDepth.access);
    setResource(context, 0, t.blurredRows.view);
    context->CSSetShader(columnComposite ? columnComposite : computeShader(o, 4, frame.blurIndex), nullptr, 0);
    dispatch(context, frame, columnBlurStep, d.columnBlur);
    setUav(context, nullptr);
    setResource(context, 0, nullptr);
    setResource(context, 1, nullptr);
    context->CSSetShader(nullptr, nullptr, 0);
    if (columnComposite)
        return;

    // The occlusion factor into the output.
    context->RSSetViewports(1, &full);
    context->OMSetRenderTargets(1, &output, nullptr);
    context->PSSetShader(o.composite, nullptr, 0);
    context->PSSetShaderResources(0, 1, &t.occlusionDepth.view);
    context->PSSetSamplers(0, 1, &o.pointClamp);
    if (frame.blend)
        context->OMSetBlendState(o.multiplyBlend, nullptr, 0xFFFFFFFF);
    draw(context, frame, compositeStep);
}

} // namespace QNL::AmbientOcclusionPass::gpu
