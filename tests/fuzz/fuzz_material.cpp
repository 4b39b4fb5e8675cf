// A material file (.mtl) as the render root loads it, the file's bytes served by the file
// layer: its scheme, its textures by slot, and the passes copied from the scheme
// (FuzzMaterialGraphics.cpp answers the render root).
#include "tests/fuzz/FuzzReadFile.h"
#include "engine/core/RefPtr.h"
#include "engine/material/Material.h"
#include "tests/fuzz/FuzzStop.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    fuzzfile::serve(data, size);
    QNL::RefPtr<QNL::Material> material(new QNL::Material());
    material->setName(L"materials/fuzz.mtl");
    FuzzStop::run([&] {
        if (!material->Load(false))
            return;
        for (uint32_t slot = 0; slot < 8; ++slot)
            static_cast<void>(material->getTexture(slot));
    });
    return 0;
}
