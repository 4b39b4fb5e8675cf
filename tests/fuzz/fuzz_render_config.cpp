// The renderer's settings files ("cfg/ao.cfg", "cfg/shadows.cfg") as the renderer reads them
// at set-up, the same bytes read as each.
#include "game/render/AmbientOcclusionPass.h"
#include "game/render/RendererConfigReader.h"
#include "tests/fuzz/FuzzBytes.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    const QNL::FileData file = fuzzfile::asFileData(data, size);
    QNL::AmbientOcclusionParams params;
    float lambda = 0.0f, scale = 0.0f;
    QNL::readAmbientOcclusionConfig(file, params);
    QNL::readShadowConfig(file, lambda, scale);
    return 0;
}
