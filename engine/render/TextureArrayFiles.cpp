// The DDS files of a texture array, read into its description and its levels.
#include "engine/render/TextureArrayFiles.h"

#include "engine/core/FS.h"
#include "engine/core/Guarded.h"
#include "engine/core/Log.h"
#include "engine/render/FormatInfo.h"

#include <plat/d3dx.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace QNL {

namespace {

constexpr uint32_t arrayDdsMagic = 0x20534444; // "DDS "
constexpr uint32_t arrayDdsHeaderEnd = 128;
constexpr uint32_t arrayDdsExtendedHeaderEnd = 148;
constexpr uint32_t arrayPixelFormatFlagsOffset = 4 + 76;
constexpr uint32_t arrayFourCCOffset = 4 + 80;
constexpr uint32_t arrayFourCCFlagOnly = 4;

uint32_t arrayReadWord(const uint8_t* bytes, uint32_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, bytes + offset, 4);
    return value;
}

uint32_t arrayLevelDataStart(const uint8_t* bytes) {
    const bool extended = arrayReadWord(bytes, arrayPixelFormatFlagsOffset) == arrayFourCCFlagOnly &&
                          std::memcmp(bytes + arrayFourCCOffset, "DX10", 4) == 0;
    return extended ? arrayDdsExtendedHeaderEnd : arrayDdsHeaderEnd;
}

// Bytes of a w x h level counted in 4x4 blocks.
uint32_t arrayBlockLevelSize(uint32_t bitsPerBlock, uint32_t width, uint32_t height) {
    return bitsPerBlock / 8 * std::max(1u, (width + 3) / 4) * std::max(1u, (height + 3) / 4);
}

bool arrayIsBlockCompressed(DXGI_FORMAT format) {
    return format >= DXGI_FORMAT_BC1_TYPELESS && format <= DXGI_FORMAT_BC5_SNORM;
}

std::string arrayFileName(const std::wstring& path) {
    std::string text;
    for (wchar_t c : path)
        text += static_cast<char>(c & 0xFF);
    return text;
}

} // namespace

void TextureArrayFiles::read(const std::vector<std::wstring>& files) {
    std::string listing;
    for (const std::wstring& file : files)
        listing += "[" + arrayFileName(file) + "]";
    QLOG(0) << "LoadTextureArray(" << files.size() << ": " << listing << ")";

    description = D3D11_TEXTURE2D_DESC{};
    description.ArraySize = static_cast<UINT>(files.size());
    description.SampleDesc.Count = 1;
    description.SampleDesc.Quality = 0;
    description.Usage = D3D11_USAGE_DEFAULT;
    description.BindFlags = D3D11_BIND_SHADER_RESOURCE;

    for (size_t index = 0; index < files.size(); ++index) {
        const std::wstring& path = files[index];
        guardedStep(QNL_HERE, "Texture [index: " + std::to_string(index) + "]", [&] {
            const FileData file = FS::readFile(path);
            if (file.size <= arrayDdsHeaderEnd) {
                QLOG_STOP << "ERROR! Texture[" << arrayFileName(path) << "] have a bad file size";
            }
            kept.push_back(file);
            const uint8_t* bytes = file.data.get();
            if (arrayReadWord(bytes, 0) != arrayDdsMagic) {
                QLOG_STOP << "ERROR! Texture[" << arrayFileName(path) << "] is not a DDS";
            }
            const uint32_t dataStart = arrayLevelDataStart(bytes);
            D3DX11_IMAGE_INFO info{};
            if (FAILED(D3DX11GetImageInfoFromMemory(bytes, file.size, nullptr, &info, nullptr))) {
                QLOG_STOP << "ERROR! Texture[" << arrayFileName(path) << "] is not a DDS";
            }
            if (index == 0) {
                // The levels are cut by the 4x4-block rule, which only compressed data follows.
                if (!arrayIsBlockCompressed(info.Format)) {
                    QLOG_STOP << "ERROR! Texture[" << arrayFileName(path) << "] format "
                              << getFormatName(info.Format) << " is not block-compressed";
                }
                description.Width = info.Width;
                description.Height = info.Height;
                description.MipLevels = info.MipLevels;
                description.Format = info.Format;
            } else if (info.Width != description.Width || info.Height != description.Height ||
                       info.MipLevels != description.MipLevels) {
                QLOG_STOP << "ERROR! Incorrest texture[" << arrayFileName(path)
                          << "] size: all textures must have same size and miplevels";
            } else if (info.Format != description.Format) {
                QLOG_STOP << "ERROR! Incorrest texture[" << arrayFileName(path)
                          << "] format: all textures must have same format";
            }
            const uint32_t bitsPerBlock = formatBitsPerElement(info.Format);
            uint32_t offset = dataStart;
            uint32_t width = info.Width;
            uint32_t height = info.Height;
            for (uint32_t level = 0; level < info.MipLevels; ++level) {
                guardedStep(QNL_HERE,
                            "Texture [index: " + std::to_string(index) + ", mip: " + std::to_string(level) +
                                "]",
                            [&] {
                                const uint32_t size = arrayBlockLevelSize(bitsPerBlock, width, height);
                                // The level must lie inside the file before the device reads it.
                                if (uint64_t(offset) + size > file.size) {
                                    QLOG_STOP << "Out of array! ERROR!";
                                }
                                levels.push_back(D3D11_SUBRESOURCE_DATA{
                                    bytes + offset, arrayBlockLevelSize(bitsPerBlock, width, 1), size});
                                offset += size;
                                width /= 2;
                                height /= 2;
                            });
            }
        });
    }
}

} // namespace QNL
