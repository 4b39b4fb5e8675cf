// The colour-grading post effect: every pixel of the tone-mapped frame looked up in a
// 16x16x16 colour table kept on the GPU as a dynamic 3D texture ("ColorGradingLUT").
//
// Tables come from ".cube" text files: loadLUT parses and resamples one into the
// process-wide staging table, commitLUT hands it to the effect, apply uploads it when it
// changed and draws. Until a file loads, both tables hold the identity, so a missing
// "cfg/LUT/Default.cube" leaves the frame as it is. A file that cannot be read as a table
// (too small, malformed numbers, a size above 256, a row count other than size^3) is refused
// with one line and the previous table stays in force.
//
// Thread: main thread only (the frame under the render lock, the options window);
// prepareShaders also on a level thread while no frame draws.
#pragma once

#include "engine/core/RefPtr.h"
#include "engine/post/PostEffect.h"

#include <boost/shared_ptr.hpp>

#include <array>
#include <cstdint>
#include <string>

namespace QNL {

class PixelShader;
class RenderDevice;
class Texture;
class VertexShader;

class PostEffectColorGrading : public PostEffect {
public:
    static constexpr int lutSide = 16;
    static constexpr size_t lutBytes = size_t(lutSide) * lutSide * lutSide * 4;
    // Texel (r, g, b) at 4 * (r + 16 g + 256 b), bytes red, green, blue, alpha.
    using Table = std::array<uint8_t, lutBytes>;

    PostEffectColorGrading();
    ~PostEffectColorGrading() override;

    // Reads a ".cube" file into the staging table; true when it was replaced. Never touches
    // an effect or the GPU.
    static bool loadLUT(const std::wstring& path);
    // Takes the staging table when it differs from the effect's, marking it for upload.
    void commitLUT();
    // Draws source through the table into destination (same size), a 4-vertex strip.
    void apply(const boost::shared_ptr<RenderDevice>& device, const RefPtr<Texture>& source,
               RefPtr<Texture> destination);
    // Makes the lookup texture when missing and uploads the table when it changed.
    void updateLUTTexture(const boost::shared_ptr<RenderDevice>& device);
    void createShaders();
    // Compiles the two shaders unless made; also on a level thread while no frame draws.
    void prepareShaders();
    void releaseTextures() override;

    const Table& table() const { return table_; }
    // Whether the effect's table is the identity: a new effect's, or one read from a file of
    // identity rows. Grading by it gives a pixel back but for the table's 8-bit truncation.
    bool tableIsIdentity() const { return tableIsIdentity_; }
    bool lutDirty() const { return lutDirty_; }
    const RefPtr<Texture>& lutTexture() const { return lutTexture_; }
    static const Table& stagingTable();
    // The identity table: texel (r, g, b) is (17 r, 17 g, 17 b, 255).
    static Table identityTable();

    // Effects of this class alive in the process.
    static int liveCount();

private:
    bool lutDirty_ = true;
    bool tableIsIdentity_ = true;
    Table table_;
    RefPtr<Texture> lutTexture_;
    RefPtr<PixelShader> pixelShader_;
    RefPtr<VertexShader> vertexShader_;
};

} // namespace QNL
