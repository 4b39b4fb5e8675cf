// The world renderer's screen-sized targets, shadow maps and small renderer settings.
//
// createRenderTargets makes (or keeps) the G-buffer and lighting targets for the render
// view's size, the tiled-lighting textures, the shadow maps of the "ShadowType" size and
// the rain-occlusion depth; loadAOConfig and loadShadowConfig read "cfg/ao.cfg" and
// "cfg/shadows.cfg" once at renderer set-up; loadGradingLut is the colour-grading table entry.
//
// Thread: main thread only (the render device refuses others).
#pragma once

#include <engine/core/RefPtr.h>
#include <engine/render/DataBuffer.h>
#include <engine/render/Texture.h>

#include <plat/d3dxmath.h>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace QNL {

struct RenderTargetSet {
    RefPtr<Texture> RTAlbedo, RTNormals, RTGlow, RTResult, RTSelection, RTAO;
    RefPtr<Texture> DepthMinMax, TexLightsCount, TexLightsPos, LightsResult;
    RefPtr<Texture> RainOccludeTex;
    RefPtr<DataBuffer> OccludeMaskParams;
};
extern RenderTargetSet renderTargets;

// The four shadow maps are shadowsNear ... shadowsFaraway of RenderStates.h.
// The side of the four shadow maps now in use; 0 before the first createRenderTargets.
extern int32_t shadowMapSize;
// The split weight and range fraction of the shadow cascades ("cfg/shadows.cfg").
extern float shadowLambda;
extern float shadowScale;

// Tile counts of the tiled passes: (size + 15) / 16.
constexpr uint32_t tilesFor(uint32_t pixels) { return (pixels + 15) / 16; }

// (Re)creates the targets for the current size of the render view; keeps them when the
// size is unchanged, and the shadow maps while "ShadowType" asks for the same side.
void createRenderTargets();
// Times createRenderTargets ran.
int renderTargetsCreated();
// Drops every target (the renderer's release and the tests).
void releaseRenderTargets();

class RenderDevice;

// Hands the ambient-occlusion pass the view's depth when it is not the one it holds. Grass
// blades are too thin for the screen's depth to tell what they occlude: the frame runs the
// pass before the grass draws.
void chooseAODepth();

// "cfg/ao.cfg" into the ambient-occlusion parameters, then the "SSAOType" setting applied.
void loadAOConfig();
// "cfg/shadows.cfg": "lambda" (default 0.5) and "scale" (default 0.1).
void loadShadowConfig();

// The script-visible record of the sky lighting; the same layout as "sunParamsConstID".
struct SunParams {
    D3DXVECTOR4 sunDir, sunColor, ambientColor, moonDir, moonColor, skyParams, fogParams, fogColorSun,
        fogColorOppositeSun, weatherParams;
};
static_assert(sizeof(SunParams) == 160, "the shader constant block");
extern SunParams sunParams;
// The normalised direction of the dominant light, rewritten by uploadSunParams.
extern D3DXVECTOR3 lightDirection;
// The light direction from sunParams (the moon's when the sun gives no light), the record
// uploaded into "sunParamsConstID" and bound at slot 4 of every stage.
void uploadSunParams(const boost::shared_ptr<RenderDevice>& device);
// Keeps the parts of the segments (point pairs) on the plane's non-negative side; an odd
// number of points stops the program.
void clipLinesByPlane(std::vector<D3DXVECTOR3>& points, const D3DXPLANE& plane);

// Loads a colour-grading table file into the colour-grading effect (made on first use); a
// file that does not load keeps the table in force.
void loadGradingLut(std::wstring fileName);
// The file of the last loadGradingLut call.
extern std::wstring lastLutFile;

} // namespace QNL
