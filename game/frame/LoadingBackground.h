// The picture behind the loading screen: one of the shipped backgrounds
// ("textures/loadingBG/bg<n>.dds", the number picked by the loading window), loaded when a
// level load or creation begins and drawn over the whole view by one full-screen triangle.
//
// Threads: main thread only (the level start and the frame, under the render lock).
#pragma once

#include <engine/core/RefPtr.h>
#include <engine/material/PixelShader.h>
#include <engine/render/Texture.h>

#include <string>

namespace QNL {

// Drops the picture loaded before, lets the graphics root free what nothing holds any more,
// then loads the file synchronously. A file that cannot be read leaves no picture.
void loadLoadingBackground(const std::wstring& path);
// The picture loaded last; empty before the first load and after the release.
const RefPtr<Texture>& loadingBackgroundTexture();
// The picture over the whole bound target, opaque, through "Texture PS"; nothing without a
// picture or without the shaders.
void drawLoadingBackgroundPicture();
// One triangle that covers the bound target from three vertices and no vertex or index
// buffer: "ColorFill VS" with the given pixel shader, or "ColorFill PS" for an empty one.
// The caller binds targets, textures and states.
void drawFullscreenTriangle(RefPtr<PixelShader> pixelShader);
// "Texture PS", made at start-up by loadUIShaders; empty before it.
const RefPtr<PixelShader>& texturePixelShader();
// Releases the picture.
void releaseLoadingBackground();

} // namespace QNL
