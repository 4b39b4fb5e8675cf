// The picture of the save selected in the save and load window: a 412 x 319 texture behind
// the GUI texture "TextureLevelScreenshot" and the image "GameImagesGroup/LevelScreenShot".
// Main thread only.
#pragma once

#include <engine/core/RefPtr.h>
#include <engine/render/Texture.h>

#include <cstddef>
#include <cstdint>

namespace QNL {

constexpr int levelScreenshotWidth = 412;
constexpr int levelScreenshotHeight = 319;
extern const char* const levelScreenshotImage;

// Empty until the save and load window is made; released with the GUI.
extern RefPtr<Texture> levelScreenshotTexture;

// Scales a picture of width x height 4-byte pixels (row after row) to the screenshot's size
// by nearest pixel into rows of the given pitch, swapping the first and third byte of each
// pixel.
void scaleLevelScreenshot(const uint8_t* pixels, int width, int height, uint8_t* target, size_t pitch);

// Makes the texture, its GUI texture and image once; false without a running GUI.
bool createLevelScreenshot();
// Writes a save's picture into the texture. False (and nothing written) when the picture is
// missing, has no pixels, or is larger than the bytes given.
bool uploadLevelScreenshot(const uint8_t* pixels, size_t bytes, int width, int height);
// Destroys the image, the GUI texture and the texture.
void releaseLevelScreenshot();

} // namespace QNL
