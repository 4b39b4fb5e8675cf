// The DDS files of a texture array as the array's reader takes them (the terrain's layer
// textures), the file's bytes served by the file layer as each of one to three slices; the
// first byte picks the count. Each level handed to the device is then read as the device
// reads a block-compressed level: its rows of 4x4 blocks at its row pitch. A file the reader
// refuses stops the program by design: the stop ends the input (FuzzStop.h).
#include "tests/fuzz/FuzzReadFile.h"
#include "engine/render/TextureArrayFiles.h"
#include "tests/fuzz/FuzzStop.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 22))
        return 0;
    fuzzfile::serve(data + 1, size - 1);
    const std::vector<std::wstring> files(1 + data[0] % 3, L"textures/landscape/fuzz-diff.DDS");
    QNL::TextureArrayFiles array;
    FuzzStop::run([&] {
        array.read(files);
        const D3D11_TEXTURE2D_DESC& d = array.description;
        if (array.levels.size() != size_t(d.ArraySize) * d.MipLevels)
            std::abort();
        uint8_t sum = 0;
        for (size_t i = 0; i < array.levels.size(); ++i) {
            const uint64_t level = i % d.MipLevels;
            const uint64_t height = std::max<uint64_t>(1, uint64_t(d.Height) >> level);
            const uint64_t rows = (height + 3) / 4;
            const auto* bytes = static_cast<const uint8_t*>(array.levels[i].pSysMem);
            for (uint64_t row = 0; row < rows; ++row)
                for (uint64_t at = 0; at < array.levels[i].SysMemPitch; ++at)
                    sum = static_cast<uint8_t>(sum + bytes[row * array.levels[i].SysMemPitch + at]);
        }
        static_cast<void>(sum);
    });
    return 0;
}
