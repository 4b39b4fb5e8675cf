// Graphics: one 2D texture array from a list of DDS files.
#include "engine/render/Graphics.h"

#include "engine/core/FS.h"
#include "engine/core/Guarded.h"
#include "engine/core/Log.h"
#include "engine/render/FormatInfo.h"

#include <plat/d3dx.h>

#include <algorithm>
#include <cstring>

namespace QNL {

namespace {

constexpr uint32_t ddsMagic = 0x20534444; // "DDS "
constexpr uint32_t ddsHeaderEnd = 128;
constexpr uint32_t ddsExtendedHeaderEnd = 148;
constexpr uint32_t pixelFormatFlagsOffset = 4 + 76;
constexpr uint32_t fourCCOffset = 4 + 80;
constexpr uint32_t fourCCFlagOnly = 4;

uint32_t readWord(const uint8_t* bytes, uint32_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, bytes + offset, 4);
    return value;
}

uint32_t levelDataStart(const uint8_t* bytes) {
    const bool extended = readWord(bytes, pixelFormatFlagsOffset) == fourCCFlagOnly &&
                          std::memcmp(bytes + fourCCOffset, "DX10", 4) == 0;
    return extended ? ddsExtendedHeaderEnd : ddsHeaderEnd;
}

// Bytes of a w x h level counted in 4x4 blocks.
uint32_t blockLevelSize(uint32_t bitsPerBlock, uint32_t width, uint32_t height) {
    return bitsPerBlock / 8 * std::max(1u, (width + 3) / 4) * std::max(1u, (height + 3) / 4);
}

bool isBlockCompressed(DXGI_FORMAT format) {
    return format >= DXGI_FORMAT_BC1_TYPELESS && format <= DXGI_FORMAT_BC5_SNORM;
}

std::string arrayFileName(const std::wstring& path) {
    std::string text;
    for (wchar_t c : path)
        text += static_cast<char>(c & 0xFF);
    return text;
}

} // namespace

RefPtr<Texture> Graphics::LoadTextureArray(const wchar_t* const* names, int count) {
    std::vector<std::wstring> files;
    for (int i = 0; i < count; ++i)
        files.emplace_back(names[i]);
    return LoadTextureArray(files);
}

RefPtr<Texture> Graphics::LoadTextureArray(const std::vector<std::wstring>& files) {
    std::string listing;
    for (const std::wstring& file : files)
        listing += "[" + arrayFileName(file) + "]";
    QLOG(0) << "LoadTextureArray(" << files.size() << ": " << listing << ")";

    D3D11_TEXTURE2D_DESC description{};
    description.ArraySize = static_cast<UINT>(files.size());
    description.SampleDesc.Count = 1;
    description.SampleDesc.Quality = 0;
    description.Usage = D3D11_USAGE_DEFAULT;
    description.BindFlags = D3D11_BIND_SHADER_RESOURCE;

    std::vector<FileData> kept;
    std::vector<D3D11_SUBRESOURCE_DATA> levels;
    for (size_t index = 0; index < files.size(); ++index) {
        const std::wstring& path = files[index];
        guardedStep(QNL_HERE, "Texture [index: " + std::to_string(index) + "]", [&] {
            const FileData file = FS::readFile(path);
            if (file.size <= ddsHeaderEnd) {
                QLOG_STOP << "ERROR! Texture[" << arrayFileName(path) << "] have a bad file size";
            }
            kept.push_back(file);
            const uint8_t* bytes = file.data.get();
            if (readWord(bytes, 0) != ddsMagic) {
                QLOG_STOP << "ERROR! Texture[" << arrayFileName(path) << "] is not a DDS";
            }
            const uint32_t dataStart = levelDataStart(bytes);
            D3DX11_IMAGE_INFO info{};
            if (FAILED(D3DX11GetImageInfoFromMemory(bytes, file.size, nullptr, &info, nullptr))) {
                QLOG_STOP << "ERROR! Texture[" << arrayFileName(path) << "] is not a DDS";
            }
            if (index == 0) {
                // The levels are cut by the 4x4-block rule, which only compressed data follows.
                if (!isBlockCompressed(info.Format)) {
                    QLOG_STOP << "ERROR! Texture[" << arrayFileName(path) << "] format " << formatName(info.Format)
                              << " is not block-compressed";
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
                            "Texture [index: " + std::to_string(index) + ", mip: " + std::to_string(level) + "]",
                            [&] {
                                const uint32_t size = blockLevelSize(bitsPerBlock, width, height);
                                // The level must lie inside the file before the device reads it.
                                if (uint64_t(offset) + size > file.size) {
                                    QLOG_STOP << "Out of array! ERROR!";
                                }
                                levels.push_back(
                                    D3D11_SUBRESOURCE_DATA{bytes + offset, blockLevelSize(bitsPerBlock, width, 1), size});
                                offset += size;
                                width /= 2;
                                height /= 2;
                            });
            }
        });
    }
    return CreateTexture(description, levels.empty() ? nullptr : levels.data());
}

} // namespace QNL
