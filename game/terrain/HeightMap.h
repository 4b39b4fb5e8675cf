// The height map. (The least that the shell needs: its two Perlin textures, made on first
// use; the terrain data comes with the height map.)
#pragma once

#include <engine/core/RefPtr.h>
#include <engine/render/Texture.h>

namespace QNL {

extern RefPtr<Texture> texPerlinPerm; // "TexPerlinPerm"
extern RefPtr<Texture> texPerlinGrad; // "TexPerlinGrad"

} // namespace QNL
