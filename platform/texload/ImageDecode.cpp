#include "texload/ImageDecode.h"

#include <cstdio>
#include <csetjmp>

#include <jpeglib.h>
#include <png.h>
#include <stb_image.h>

#include <climits>
#include <memory>

namespace plat::tex {

namespace {

bool decodePng(const uint8_t* bytes, size_t size, const ImageHeader& header, std::vector<uint8_t>& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, size))
        return false;
    image.format = PNG_FORMAT_RGBA;
    bool read = false;
    if (image.width == header.width && image.height == header.height) {
        pixels.resize(PNG_IMAGE_SIZE(image));
        read = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    }
    png_image_free(&image);
    return read;
}

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void stopJpeg(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void quietJpeg(j_common_ptr) {}

// No object with a destructor lives in this frame: the library's errors jump back into it.
bool decodeJpeg(const uint8_t* bytes, size_t size, const ImageHeader& header, std::vector<uint8_t>& pixels) {
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = stopJpeg;
    error.manager.output_message = quietJpeg;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // A progressive image keeps all its coefficients: at most the loader's largest image's.
    info.mem->max_memory_to_use = long(maxImagePixels) * 8;
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width != header.width ||
        info.image_height != header.height) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    const size_t stride = size_t(info.output_width) * 4;
    pixels.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + size_t(info.output_scanline) * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool decodeBmp(const uint8_t* bytes, size_t size, const ImageHeader& header, std::vector<uint8_t>& pixels) {
    if (size > size_t(INT_MAX))
        return false;
    int width = 0, height = 0, channels = 0;
    const std::unique_ptr<stbi_uc, void (*)(void*)> decoded(
        stbi_load_from_memory(bytes, static_cast<int>(size), &width, &height, &channels, 4), stbi_image_free);
    if (!decoded || uint32_t(width) != header.width || uint32_t(height) != header.height)
        return false;
    pixels.assign(decoded.get(), decoded.get() + size_t(width) * size_t(height) * 4);
    return true;
}

} // namespace

bool decodeImage(const uint8_t* bytes, size_t size, const ImageHeader& header, std::vector<uint8_t>& pixels) {
    pixels.clear();
    bool decoded = false;
    switch (header.kind) {
    case ImageKind::Png:
        decoded = decodePng(bytes, size, header, pixels);
        break;
    case ImageKind::Jpeg:
        decoded = decodeJpeg(bytes, size, header, pixels);
        break;
    case ImageKind::Bmp:
        decoded = decodeBmp(bytes, size, header, pixels);
        break;
    }
    if (!decoded)
        pixels.clear();
    return decoded;
}

} // namespace plat::tex
