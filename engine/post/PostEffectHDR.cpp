#include "engine/post/PostEffectHDR.h"

#include "engine/core/FS.h"
#include "engine/core/Log.h"
#include "engine/material/ComputeShader.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"

#include <plat/d3d11.h>

#include <atomic>
#include <sstream>
#include <string>

namespace QNL {

namespace {

std::atomic<int> liveHdrs{0};

// Level 3 and the stop of an impossible state, without a "STOP" line.
[[noreturn]] void failHdr(const char* what) {
    QLOG(3) << what;
    stopProgram();
}

// A default-usage buffer read and written by the passes, with typed views of format.
RefPtr<DataBuffer> makeTypedBuffer(uint32_t bytes, const void* initialData, DXGI_FORMAT format, const char* debugName,
                                   const char* creationFailure, const char* uavFailure) {
    D3D11_BUFFER_DESC description{};
    description.ByteWidth = bytes;
    description.Usage = D3D11_USAGE_DEFAULT;
    description.BindFlags = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_UNORDERED_ACCESS;
    description.StructureByteStride = 4;
    RefPtr<DataBuffer> buffer = Graphics::getInstance()->CreateDataBuffer(description, initialData);
    if (!buffer || !buffer->get())
        failHdr(creationFailure);
    buffer->setDebugName(debugName);
    buffer->CreateUAV(format);
    buffer->createView(format);
    if (!buffer->getUAV())
        buffer->CreateUAV(DXGI_FORMAT_UNKNOWN);
    if (!buffer->getUAV())
        failHdr(uavFailure);
    return buffer;
}

// The slot getResourceSlot answers for a name the shader does not bind.
constexpr uint32_t unboundSlot = 0xFFFFFFFFu;

uint32_t hdrSlot(const RefPtr<ComputeShader>& shader, const char* name) {
    return shader->getResourceSlot(name).BindPoint;
}

} // namespace

PostEffectHDR::ToneMapGammaConstants PostEffectHDR::constantsFor(uint32_t width, uint32_t height) {
    ToneMapGammaConstants c{};
    c.width = width;
    c.height = height;
    c.tilesX = (width + tileWidth - 1) / tileWidth;
    c.tilesY = (height + tileHeight - 1) / tileHeight;
    c.minLuminance = 0.001f;
    c.adaptationStep = 1.1f;
    c.tileCount = c.tilesX * c.tilesY;
    return c;
}

PostEffectHDR::PostEffectHDR() {
    ++liveHdrs;
    if (Graphics::hasInstance() && Graphics::getInstance()->hasDevice())
        createBuffers();
}

PostEffectHDR::~PostEffectHDR() {
    releaseTextures();
    exposure_[1].reset();
    exposure_[0].reset();
    toneMapConstants_.reset();
    mergedHistogram_.reset();
    tileHistograms_.reset();
    adaptExposureCS_.reset();
    mergeHistogramCS_.reset();
    tileHistogramCS_.reset();
    toneMapHistogramCS_.reset();
    foldedCS_.reset();
    toneMapCS_.reset();
    --liveHdrs;
}

namespace {

std::string histogramSource(const std::string& extraDefines) {
    std::ostringstream source;
    source << "#define NUM_HISTOGRAM_BINS (" << PostEffectHDR::histogramBins << ")\n"
           << "#define TILE_SIZE_X (" << PostEffectHDR::tileWidth << ")\n"
           << "#define TILE_SIZE_Y (" << PostEffectHDR::tileHeight << ")\n"
           << "#define NUM_TILES_PER_THREAD_GROUP (" << PostEffectHDR::tilesPerMergeGroup << ")\n"
           << extraDefines << FS::readFile(L"shaders/cs_histogram.hlsl").toString();
    return source.str();
}

} // namespace

void PostEffectHDR::createShaders() {
    const std::string text = histogramSource(std::string());
    Graphics* graphics = Graphics::getInstance();
    toneMapCS_ = graphics->CreateComputeShader(text, "CS HDR", "cs_hdr", "cs_5_0");
    if (!toneMapCS_)
        failHdr("Creation CS HDR FAILED!");
    // Without it the two passes run apart.
    toneMapHistogramCS_ = graphics->CreateComputeShader(text, "CS HDR Histogram", "cs_hdr_histogram", "cs_5_0");
    tileHistogramCS_ = graphics->CreateComputeShader(text, "CS Histogram", "compute_per_tile_histogram_cs", "cs_5_0");
    if (!tileHistogramCS_)
        failHdr("Creation CS Histogram FAILED!");
    mergeHistogramCS_ = graphics->CreateComputeShader(text, "CS Histogram", "merge_histograms_cs", "cs_5_0");
    if (!mergeHistogramCS_)
        failHdr("Creation CS HistogramMerge FAILED!");
    adaptExposureCS_ = graphics->CreateComputeShader(text, "CS Exposure adoptation", "cs_adopt", "cs_5_0");
    if (!adaptExposureCS_)
        failHdr("Creation CS Exposure adoptation FAILED!");
}

bool PostEffectHDR::prepareFolded(const std::string& bloomDefines, bool identityTable) {
    // One try for each define text: a pass that does not compile leaves the frames to the
    // passes apart, without compiling again each frame.
    const std::string defines = bloomDefines + (identityTable ? "#define FOLD_IDENTITY_TABLE\n" : "");
    if (!foldedTried_ || foldedDefines_ != defines) {
        foldedTried_ = true;
        foldedCS_ = Graphics::getInstance()->CreateComputeShader(
            histogramSource(defines + "#define FOLD_BLOOM_GRADE\n"), "CS Bloom HDR Grade", "cs_bloom_hdr_grade",
            "cs_5_0");
        foldedDefines_ = defines;
    }
    return bool(foldedCS_);
}

bool PostEffectHDR::applyFolded(const boost::shared_ptr<RenderDevice>& device, const RefPtr<Texture>& frame,
                                const Folded& folded, const RefPtr<Texture>& destination) {
    if (!prepareFolded(folded.bloomDefines, folded.identityTable) || !folded.colourTable)
        return false;
    for (const RefPtr<Texture>& level : folded.bloomLevels)
        if (!level)
            return false;
    D3D11_TEXTURE2D_DESC result{};
    destination->getDesc(&result);
    if (result.Format != DXGI_FORMAT_R16G16B16A16_FLOAT)
        return false;
    const ToneMapGammaConstants constants = prepare(device, frame);
    settleIfRestarted(device, constants, [&] { foldedToneMap(device, constants, frame, folded, destination); });
    foldedToneMap(device, constants, frame, folded, destination);
    pass(device, Pass::AdaptExposure, constants, frame, destination);
    pass(device, Pass::MergeHistograms, constants, frame, destination);
    device->CSBindConstants(hdrSlot(toneMapCS_, "toneMapGammaConstants"), RefPtr<DataBuffer>());
    return true;
}

void PostEffectHDR::foldedToneMap(const boost::shared_ptr<RenderDevice>& device,
                                  const ToneMapGammaConstants& constants, const RefPtr<Texture>& frame,
                                  const Folded& folded, const RefPtr<Texture>& destination) {
    const RefPtr<ComputeShader>& shader = foldedCS_;
    const uint32_t resultSlot = hdrSlot(shader, "resultTextureHDR");
    const uint32_t exposureSlot = hdrSlot(shader, "hdrExposure");
    const uint32_t sourceSlot = hdrSlot(shader, "sourceTextureSRV");
    const uint32_t tileSlot = hdrSlot(shader, "perTileHistogramUAV");
    const uint32_t tableSlot = hdrSlot(shader, "texLUT");
    const char* levelNames[4] = {"texBloom0", "texBloom1", "texBloom2", "texBloom3"};
    device->BindCSUAV(resultSlot, destination);
    device->BindCSUAV(tileSlot, tileHistograms_);
    device->BindCSTexture(exposureSlot, exposure_[exposureIndex_ ? 0 : 1]);
    device->BindCSTexture(sourceSlot, frame);
    // A level whose weight is 0 (bloom off) is compiled out and has no slot.
    uint32_t levelSlots[4];
    for (int i = 0; i < 4; ++i) {
        levelSlots[i] = hdrSlot(shader, levelNames[i]);
        if (levelSlots[i] != unboundSlot)
            device->BindCSTexture(levelSlots[i], folded.bloomLevels[i]);
    }
    // The identity table is compiled out and has no slot.
    if (tableSlot != unboundSlot)
        device->BindCSTexture(tableSlot, folded.colourTable);
    device->dispatch(shader, constants.tilesX, constants.tilesY);
    if (tableSlot != unboundSlot)
        device->unbindCSTexture(tableSlot);
    for (int i = 3; i >= 0; --i)
        if (levelSlots[i] != unboundSlot)
            device->unbindCSTexture(levelSlots[i]);
    device->unbindCSTexture(sourceSlot);
    device->unbindCSTexture(exposureSlot);
    device->UnbindCSUAV(tileSlot);
    device->UnbindCSUAV(resultSlot);
    exposureIndex_ = !exposureIndex_;
}

void PostEffectHDR::prepareShaders() {
    if (!toneMapCS_)
        createShaders();
}

void PostEffectHDR::createBuffers() {
    toneMapConstants_ = Graphics::getInstance()->CreateConstantBuffer(sizeof(ToneMapGammaConstants));
    if (!toneMapConstants_)
        failHdr("Create HDR constants FAILED!");
    toneMapConstants_->setDebugName("Tonemap Gamma Constants");
    // Read by the first tone map and adaptation before any merge has written it.
    const uint32_t emptyHistogram[histogramBins] = {};
    mergedHistogram_ = makeTypedBuffer(histogramBins * 4, emptyHistogram, DXGI_FORMAT_R32_UINT, "Merged histogram",
                                       "MergedHistogram data creation bufer FAILED!",
                                       "MergedHistogram data bufer UAV FAILED!");
    const float start[2] = {initialExposure, 0.0f};
    exposure_[0] = makeTypedBuffer(sizeof start, start, DXGI_FORMAT_R32_FLOAT, "HDR Exposure1",
                                   "HDRExposure1 data creation bufer FAILED!", "HDRExposure1 data bufer UAV FAILED!");
    exposure_[1] = makeTypedBuffer(sizeof start, start, DXGI_FORMAT_R32_FLOAT, "HDR Exposure2",
                                   "HDRExposure2 data creation bufer FAILED!", "HDRExposure2 data bufer UAV FAILED!");
}

void PostEffectHDR::makeTileHistograms(uint32_t tileCount) {
    tileHistograms_.reset();
    tileHistograms_ = makeTypedBuffer(tileCount * histogramBins * 4, nullptr, DXGI_FORMAT_R32_UINT, "Tiles histogram",
                                      "TileHistograms data creation bufer FAILED!",
                                      "TileHistograms data bufer UAV FAILED!");
}

PostEffectHDR::ToneMapGammaConstants PostEffectHDR::prepare(const boost::shared_ptr<RenderDevice>& device,
                                                            const RefPtr<Texture>& source) {
    if (!toneMapConstants_)
        createBuffers();
    if (!toneMapCS_)
        createShaders();
    D3D11_TEXTURE2D_DESC description{};
    source->getDesc(&description);
    const ToneMapGammaConstants constants = constantsFor(description.Width, description.Height);
    if (!tileHistograms_ || tileHistograms_->byteWidth() != constants.tileCount * histogramBins * 4)
        makeTileHistograms(constants.tileCount);
    device->updateBuffer(toneMapConstants_, &constants, 1);
    device->CSBindConstants(hdrSlot(toneMapCS_, "toneMapGammaConstants"), toneMapConstants_);
    return constants;
}

void PostEffectHDR::apply(const boost::shared_ptr<RenderDevice>& device, const RefPtr<Texture>& source,
                          const RefPtr<Texture>& destination) {
    const ToneMapGammaConstants constants = prepare(device, source);
    D3D11_TEXTURE2D_DESC result{};
    destination->getDesc(&result);
    const bool together = toneMapHistogramCS_ && result.Format == DXGI_FORMAT_R16G16B16A16_FLOAT;
    settleIfRestarted(device, constants, [&] {
        if (together) {
            pass(device, Pass::ToneMapTileHistograms, constants, source, destination);
        } else {
            pass(device, Pass::ToneMap, constants, source, destination);
            pass(device, Pass::TileHistograms, constants, source, destination);
        }
    });
    if (together) {
        for (Pass step : {Pass::ToneMapTileHistograms, Pass::AdaptExposure, Pass::MergeHistograms})
            pass(device, step, constants, source, destination);
    } else {
        for (Pass step : {Pass::ToneMap, Pass::AdaptExposure, Pass::TileHistograms, Pass::MergeHistograms})
            pass(device, step, constants, source, destination);
    }
    device->CSBindConstants(hdrSlot(toneMapCS_, "toneMapGammaConstants"), RefPtr<DataBuffer>());
}

void PostEffectHDR::runPass(const boost::shared_ptr<RenderDevice>& device, Pass step, const RefPtr<Texture>& source,
                            const RefPtr<Texture>& destination) {
    pass(device, step, prepare(device, source), source, destination);
    device->CSBindConstants(hdrSlot(toneMapCS_, "toneMapGammaConstants"), RefPtr<DataBuffer>());
}

void PostEffectHDR::pass(const boost::shared_ptr<RenderDevice>& device, Pass step,
                         const ToneMapGammaConstants& constants, const RefPtr<Texture>& source,
                         const RefPtr<Texture>& destination) {
    switch (step) {
    case Pass::ToneMap: {
        // One group per row.
        const uint32_t resultSlot = hdrSlot(toneMapCS_, "resultTextureHDR");
        const uint32_t exposureSlot = hdrSlot(toneMapCS_, "hdrExposure");
        const uint32_t sourceSlot = hdrSlot(toneMapCS_, "sourceTextureSRV");
        const uint32_t histogramSlot = hdrSlot(toneMapCS_, "mergedHistogramSRV");
        const bool histogramDeclared = histogramSlot < 128;
        device->BindCSUAV(resultSlot, destination);
        device->BindCSTexture(exposureSlot, exposure_[exposureIndex_ ? 0 : 1]);
        device->BindCSTexture(sourceSlot, source);
        if (histogramDeclared)
            device->BindCSTexture(histogramSlot, mergedHistogram_);
        device->dispatch(toneMapCS_, 1, constants.height);
        if (histogramDeclared)
            device->unbindCSTexture(histogramSlot);
        device->unbindCSTexture(sourceSlot);
        device->unbindCSTexture(exposureSlot);
        device->UnbindCSUAV(resultSlot);
        exposureIndex_ = !exposureIndex_;
        break;
    }
    case Pass::ToneMapTileHistograms: {
        const RefPtr<ComputeShader>& shader = toneMapHistogramCS_;
        if (!shader) {
            pass(device, Pass::ToneMap, constants, source, destination);
            pass(device, Pass::TileHistograms, constants, source, destination);
            break;
        }
        const uint32_t resultSlot = hdrSlot(shader, "resultTextureHDR");
        const uint32_t exposureSlot = hdrSlot(shader, "hdrExposure");
        const uint32_t sourceSlot = hdrSlot(shader, "sourceTextureSRV");
        const uint32_t tileSlot = hdrSlot(shader, "perTileHistogramUAV");
        device->BindCSUAV(resultSlot, destination);
        device->BindCSUAV(tileSlot, tileHistograms_);
        device->BindCSTexture(exposureSlot, exposure_[exposureIndex_ ? 0 : 1]);
        device->BindCSTexture(sourceSlot, source);
        device->dispatch(shader, constants.tilesX, constants.tilesY);
        device->unbindCSTexture(sourceSlot);
        device->unbindCSTexture(exposureSlot);
        device->UnbindCSUAV(tileSlot);
        device->UnbindCSUAV(resultSlot);
        exposureIndex_ = !exposureIndex_;
        break;
    }
    case Pass::AdaptExposure: {
        // The exposure just used is overwritten from the other one and the merged histogram.
        adapt(device, exposure_[exposureIndex_ ? 0 : 1], exposure_[exposureIndex_ ? 1 : 0]);
        break;
    }
    case Pass::TileHistograms: {
        // A histogram per tile of the tone-mapped image.
        const uint32_t tileSourceSlot = hdrSlot(tileHistogramCS_, "sourceTextureSRV");
        const uint32_t tileSlot = hdrSlot(tileHistogramCS_, "perTileHistogramUAV");
        device->BindCSTexture(tileSourceSlot, destination);
        device->BindCSUAV(tileSlot, tileHistograms_);
        device->dispatch(tileHistogramCS_, constants.tilesX, constants.tilesY);
        device->UnbindCSUAV(tileSlot);
        device->unbindCSTexture(tileSourceSlot);
        break;
    }
    case Pass::MergeHistograms: {
        const uint32_t tilesSlot = hdrSlot(mergeHistogramCS_, "perTileHistogramSRV");
        const uint32_t mergeSlot = hdrSlot(mergeHistogramCS_, "mergedHistogramUAV");
        device->BindCSTexture(tilesSlot, tileHistograms_);
        device->BindCSUAV(mergeSlot, mergedHistogram_);
        device->dispatch(mergeHistogramCS_, (constants.tileCount + tilesPerMergeGroup - 1) / tilesPerMergeGroup, 1);
        device->UnbindCSUAV(mergeSlot);
        device->unbindCSTexture(tilesSlot);
        break;
    }
    }
}

void PostEffectHDR::adapt(const boost::shared_ptr<RenderDevice>& device, const RefPtr<DataBuffer>& from,
                          const RefPtr<DataBuffer>& into) {
    const uint32_t adaptedSlot = hdrSlot(adaptExposureCS_, "hdrExposureUAV");
    const uint32_t previousSlot = hdrSlot(adaptExposureCS_, "hdrExposure");
    const uint32_t mergedSlot = hdrSlot(adaptExposureCS_, "mergedHistogramSRV");
    device->BindCSUAV(adaptedSlot, into);
    device->BindCSTexture(previousSlot, from);
    device->BindCSTexture(mergedSlot, mergedHistogram_);
    device->dispatch(adaptExposureCS_, 1, 1);
    device->unbindCSTexture(mergedSlot);
    device->unbindCSTexture(previousSlot);
    device->UnbindCSUAV(adaptedSlot);
}

void PostEffectHDR::settleIfRestarted(const boost::shared_ptr<RenderDevice>& device,
                                      const ToneMapGammaConstants& constants,
                                      const std::function<void()>& toneMapAndCount) {
    if (!restartPending_)
        return;
    restartPending_ = false;
    ToneMapGammaConstants settling = constants;
    settling.adaptationStep = settleStep;
    device->updateBuffer(toneMapConstants_, &settling, 1);
    for (int round = 0; round < settleRounds; ++round) {
        toneMapAndCount();
        pass(device, Pass::MergeHistograms, constants, RefPtr<Texture>(), RefPtr<Texture>());
        // From the exposure the histogram was counted with into the one the next round reads.
        adapt(device, exposure_[exposureIndex_ ? 1 : 0], exposure_[exposureIndex_ ? 0 : 1]);
    }
    // A step of 1 copies the settled exposure into the other buffer.
    settling.adaptationStep = 1.0f;
    device->updateBuffer(toneMapConstants_, &settling, 1);
    adapt(device, exposure_[exposureIndex_ ? 0 : 1], exposure_[exposureIndex_ ? 1 : 0]);
    device->updateBuffer(toneMapConstants_, &constants, 1);
}

void PostEffectHDR::releaseTextures() {
    tileHistograms_.reset();
    if (Graphics::hasInstance())
        Graphics::getInstance()->FreeUnusedResources();
}

int PostEffectHDR::liveCount() {
    return liveHdrs.load();
}

} // namespace QNL
