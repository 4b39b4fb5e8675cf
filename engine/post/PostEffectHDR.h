// The HDR post effect: tone-maps the floating-point frame with an exposure that adapts over
// frames. Four compute passes of "shaders/cs_histogram.hlsl" make an apply: the tone map
// (one group per row), the exposure adaptation (one group), a 64-bin histogram per 32x16
// tile of the tone-mapped image, and their merge. Into a result of half floats the tone map
// and the tile histograms run as one pass of the same output (one group per tile, before the
// adaptation, which reads neither). The histogram of one frame steers the exposure of the
// following ones; the CPU reads nothing back.
//
// The exposure pair: each apply tone-maps with one buffer and then overwrites that buffer
// with the value adapted from the other, so the exposure used in call n was written in
// call n - 2; both start at (3.0, 0.0). The merged histogram starts zeroed, and a NaN
// exposure is written as 0 so that it cannot persist through the feedback.
//
// restartAdaptation (a new level) makes the next apply settle the exposure on its own frame
// before it tone-maps it: settleRounds rounds of the frame's tone map and histograms, each
// adapting from the exposure it measured by up to settleStep, and then both buffers hold the
// result. The first frame shows its own light instead of the last level's exposure.
//
// Thread: main thread only (the frame under the render lock); prepareShaders also on a level
// thread while no frame draws.
#pragma once

#include "engine/core/RefPtr.h"
#include "engine/post/PostEffect.h"
#include "engine/render/DataBuffer.h"

#include <boost/shared_ptr.hpp>

#include <array>

#include <cstdint>
#include <functional>
#include <string>

namespace QNL {

class ComputeShader;
class RenderDevice;
class Texture;

class PostEffectHDR : public PostEffect {
public:
    static constexpr uint32_t histogramBins = 64;
    static constexpr uint32_t tileWidth = 32;
    static constexpr uint32_t tileHeight = 16;
    static constexpr uint32_t tilesPerMergeGroup = 512;
    static constexpr float initialExposure = 3.0f;
    // Even, so that a settling apply leaves exposureIndex as a plain one does.
    static constexpr int settleRounds = 16;
    static constexpr float settleStep = 4.0f;

    // The constant block "toneMapGammaConstants" (two registers).
    struct ToneMapGammaConstants {
        uint32_t width, height, tilesX, tilesY;
        float minLuminance = 0.001f;
        float adaptationStep = 1.1f;
        uint32_t tileCount;
        uint32_t padding;
    };
    static_assert(sizeof(ToneMapGammaConstants) == 32, "two registers");
    static ToneMapGammaConstants constantsFor(uint32_t width, uint32_t height);

    // Makes the constant buffer, the merged histogram and the two exposure buffers when a
    // device exists; the shaders are compiled at the first apply.
    PostEffectHDR();
    ~PostEffectHDR() override;

    // The passes of an apply, in their order.
    // ToneMapTileHistograms is the first and the third in one, for a result of half floats.
    enum class Pass { ToneMap, AdaptExposure, TileHistograms, MergeHistograms, ToneMapTileHistograms };
    static constexpr int passCount = 5;

    // Tone-maps source (read) into destination (written as a UAV), both of one size.
    void apply(const boost::shared_ptr<RenderDevice>& device, const RefPtr<Texture>& source,
               const RefPtr<Texture>& destination);
    // One pass of apply alone (the tone map also swaps the exposure pair); makes what is
    // missing first.
    void runPass(const boost::shared_ptr<RenderDevice>& device, Pass pass, const RefPtr<Texture>& source,
                 const RefPtr<Texture>& destination);
    // What the folded pass takes beside the frame: bloom's four blurred levels with its define
    // text (the weights), and the colour table of the grading; a table that is the identity
    // is not looked up (the pixel stays as toned, without the table's 8-bit rounding).
    struct Folded {
        std::array<RefPtr<Texture>, 4> bloomLevels;
        std::string bloomDefines;
        RefPtr<Texture> colourTable;
        bool identityTable = false;
    };
    // Compiles the folded pass for these bloom defines (and the identity table or not) unless
    // made for them; whether it exists.
    bool prepareFolded(const std::string& bloomDefines, bool identityTable = false);
    // Bloom's combine, the tone map with its tile histograms and the colour grading in one pass
    // from frame into destination (half floats), then the adaptation and the merge as apply
    // runs them: the graded image of combine, apply and the grading in turn. False, with
    // nothing run, when it cannot (no folded pass, another format, a level or table missing).
    bool applyFolded(const boost::shared_ptr<RenderDevice>& device, const RefPtr<Texture>& frame,
                     const Folded& folded, const RefPtr<Texture>& destination);
    void releaseTextures() override;
    // The next apply (or applyFolded) settles the exposure on its frame first.
    void restartAdaptation() { restartPending_ = true; }
    // Compiles the four shaders unless made; also on a level thread while no frame draws.
    void prepareShaders();

    const RefPtr<DataBuffer>& tonemapConstants() const { return toneMapConstants_; }
    const RefPtr<DataBuffer>& mergedHistogram() const { return mergedHistogram_; }
    const RefPtr<DataBuffer>& tileHistograms() const { return tileHistograms_; }
    const RefPtr<DataBuffer>& exposure(int index) const { return exposure_[index]; }
    bool exposureIndex() const { return exposureIndex_; }

    // Effects of this class alive in the process.
    static int liveCount();

private:
    void createBuffers();
    void createShaders();
    void makeTileHistograms(uint32_t tileCount);
    // Makes what is missing for source's size and binds the constants; returns them.
    ToneMapGammaConstants prepare(const boost::shared_ptr<RenderDevice>& device, const RefPtr<Texture>& source);
    void pass(const boost::shared_ptr<RenderDevice>& device, Pass pass, const ToneMapGammaConstants& constants,
              const RefPtr<Texture>& source, const RefPtr<Texture>& destination);
    // The adaptation pass writing into from the exposure in from and the merged histogram.
    void adapt(const boost::shared_ptr<RenderDevice>& device, const RefPtr<DataBuffer>& from,
               const RefPtr<DataBuffer>& into);
    // When a restart is pending: the rounds of toneMapAndCount (the frame's tone map and tile
    // histograms, which swaps the pair), merge and adaptation from the exposure just used.
    void settleIfRestarted(const boost::shared_ptr<RenderDevice>& device, const ToneMapGammaConstants& constants,
                           const std::function<void()>& toneMapAndCount);
    // The folded pass alone: bloom's combine, the tone map with its tile histograms and the
    // grading into destination; swaps the pair.
    void foldedToneMap(const boost::shared_ptr<RenderDevice>& device, const ToneMapGammaConstants& constants,
                       const RefPtr<Texture>& frame, const Folded& folded, const RefPtr<Texture>& destination);

    RefPtr<ComputeShader> toneMapCS_;
    RefPtr<ComputeShader> toneMapHistogramCS_;
    RefPtr<ComputeShader> foldedCS_;
    std::string foldedDefines_;
    bool foldedTried_ = false;
    RefPtr<ComputeShader> tileHistogramCS_;
    RefPtr<ComputeShader> mergeHistogramCS_;
    RefPtr<ComputeShader> adaptExposureCS_;
    RefPtr<DataBuffer> tileHistograms_;
    RefPtr<DataBuffer> mergedHistogram_;
    RefPtr<DataBuffer> toneMapConstants_;
    RefPtr<DataBuffer> exposure_[2];
    bool exposureIndex_ = false;
    bool restartPending_ = false;
};

} // namespace QNL
