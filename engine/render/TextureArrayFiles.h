// The DDS files of one 2D texture array read into the array's description and the data of
// each file's levels, file after file; Graphics::LoadTextureArray makes the texture from
// them. Every file must be a block-compressed DDS of the first file's size, level count and
// format, with every level inside it; a file that is not stops the program with a line
// naming it.
#pragma once

#include "engine/core/FileData.h"

#include <plat/d3d11.h>

#include <string>
#include <vector>

namespace QNL {

class TextureArrayFiles {
public:
    // Reads the files through the file layer; logs the list first.
    void read(const std::vector<std::wstring>& files);

    // Width, height, levels and format of the first file, one slice per file.
    D3D11_TEXTURE2D_DESC description{};
    // Each file's levels in order; they point into kept.
    std::vector<D3D11_SUBRESOURCE_DATA> levels;
    std::vector<FileData> kept;
};

} // namespace QNL
