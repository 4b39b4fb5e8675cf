// Image files as the texture loader reads them: the image information (DDS and the others),
// then, for a PNG, JPEG or BMP header within the device's and the loader's limits, the decode
// (libpng, libjpeg, stb_image for BMP).
#include "texload/ImageDecode.h"
#include "texload/ImageHeader.h"

#include <plat/d3dx.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    D3DX11_IMAGE_INFO info{};
    D3DX11GetImageInfoFromMemory(data, size, nullptr, &info, nullptr);
    plat::tex::ImageHeader header;
    if (size > size_t(INT_MAX) || !plat::tex::readImageHeader(data, size, &header))
        return 0;
    if (header.width > 16384 || header.height > 16384 ||
        uint64_t(header.width) * header.height > plat::tex::maxImagePixels)
        return 0;
    std::vector<uint8_t> pixels;
    plat::tex::decodeImage(data, size, header, pixels);
    return 0;
}
