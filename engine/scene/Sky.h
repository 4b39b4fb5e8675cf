// The sky: a dome of unit vertices drawn into the six faces of a 64 x 64 cube map
// ("SkyCube"), a pre-blurred copy of the cube with seven mip levels ("SkyCubeBlurred"), and two
// colours measured from the cube on the CPU: the ambient colour (mean of the upward face) and
// the fog colour (mean of the darker half of the horizon band). The cube is rendered again
// only when the sun moved or the measured ambient colour changed; the blurred copy only when
// the sun turned by more than about 1.6 degrees or the ambient colour changed.
//
// One per process, made by the first getInstance: on the main thread, or on another thread
// while no frame draws the world (making it only creates device objects). Every other
// operation runs on the render thread, in a frame's order: setSunDirection, renderCube, the
// passes that sample the cubes, computeAmbient. No lock; the colours are read without one.
#pragma once

#include "engine/core/RefPtr.h"
#include "engine/core/TheSingleton.h"
#include "engine/material/PixelShader.h"
#include "engine/material/VertexShader.h"
#include "engine/render/BlendState.h"
#include "engine/render/DataBuffer.h"
#include "engine/render/DepthStencilState.h"
#include "engine/render/RasterState.h"
#include "engine/render/Texture.h"

#include <plat/d3dx.h>

#include <boost/shared_ptr.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace QNL {

class RenderDevice;

class Sky : public TheSingleton<Sky> {
public:
    static constexpr int cubeSize = 64;
    static constexpr int mipLevels = 7;

    // Builds everything (init) and sets the starting colours.
    Sky();

    // Builds the dome (545 vertices, 3072 indices in vertex-cache order), its buffers, the
    // shaders of shaders/sky.hlsl, the cubes, the read-back texture, the side targets and
    // the states. A dome shader without its layout, or a missing blur shader, stops.
    void init();
    // Normalised; a move beyond 1e-6 (squared) asks for a new cube, a turn past the cosine
    // 0.9996 from the last blur request for a new blur.
    void setSunDirection(D3DXVECTOR3 direction);
    // Renders the cube and the blurred cube where asked; leaves no render target bound.
    void renderCube(const boost::shared_ptr<RenderDevice>& device);
    // Draws the dome with the bound camera.
    void render(RenderDevice& device);
    // Reads back the last copied faces once the GPU is done with them and measures the
    // colours; a busy GPU pauses the copies until a read succeeds.
    void computeAmbient(const boost::shared_ptr<RenderDevice>& device);

    bool m_readbackEnabled = true;
    std::vector<D3DXVECTOR3> m_vertices;
    std::vector<int32_t> m_indices;
    int32_t m_indexCount = 0;
    RefPtr<DataBuffer> m_vertexBuffer;
    RefPtr<DataBuffer> m_indexBuffer;
    D3DXVECTOR3 m_sunDir{0.0f, -1.0f, 0.0f};
    D3DXVECTOR3 m_blurSunDir{0.0f, 0.0f, 0.0f};
    bool m_cubeDirty = true;
    bool m_blurDirty = true;
    RefPtr<DataBuffer> m_constants;
    RefPtr<PixelShader> m_psSky;
    RefPtr<VertexShader> m_vsSky;
    RefPtr<PixelShader> m_psSkyBlur;
    RefPtr<VertexShader> m_vsSkyBlur;
    RefPtr<DepthStencilState> m_depthState;
    RefPtr<RasterState> m_rasterState;
    RefPtr<BlendState> m_blendState;
    RefPtr<Texture> m_skyCube;
    RefPtr<Texture> m_skyCubeBlurred;
    RefPtr<Texture> m_fogHorizontTex;
    std::array<RefPtr<Texture>, mipLevels> m_sideTargets;
    RefPtr<DataBuffer> m_blurParams;
    D3DXVECTOR4 m_ambientColor{0.25f, 0.25f, 0.25f, 1.0f};
    D3DXVECTOR4 m_fogColor{0.0f, 0.0f, 0.0f, 0.0f};

private:
    void buildDome();
    void setStates(RenderDevice& device);
    void renderFaces(RenderDevice& device);
    void blurFaces(RenderDevice& device);

    // The horizon pixels of one read-back: (r, g, b, luminance), kept for the whole run.
    std::vector<D3DXVECTOR4> m_horizon;
};

} // namespace QNL
