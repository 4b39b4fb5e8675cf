// The landscape's layer table: the texture files of each ground layer, in index order (the
// index a splat rule paints and the layer map holds).
#pragma once

#include <vector>

namespace QNL {

// One row of the layer table: the layer's two texture files and whether grass grows on it.
struct LayerTextureInfo {
    const wchar_t* diffuse;
    const wchar_t* normals;
    bool grass;
};

// The 21 layers, in index order; built on the first call and fixed until exit.
const std::vector<LayerTextureInfo>& getLandscapeLayerTextures();

} // namespace QNL
