// A prefab file (the scene's models by level of detail and their material slots) as the scene
// reads it, the file's bytes served by the file layer, without and with a skeleton, then every
// level chosen by distance. The reader stops on a file it cannot parse or without a model; the
// stop ends the input (FuzzStop.h).
#include "tests/fuzz/FuzzReadFile.h"
#include "engine/scene/ModelPrefab.h"
#include "tests/fuzz/FuzzStop.h"

#include <plat/anim.h>

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    fuzzfile::serve(data, size);
    for (bool skinned : {false, true}) {
        boost::shared_ptr<ozz::animation::Skeleton> skeleton;
        if (skinned)
            skeleton.reset(new ozz::animation::Skeleton());
        std::unique_ptr<QNL::ModelPrefab> prefab;
        if (!FuzzStop::run([&] { prefab = std::make_unique<QNL::ModelPrefab>(L"models/fuzz.prefab", skeleton); }))
            return 0;
        const uint32_t count = prefab->lodCount;
        if (count == 0 || count > QNL::ModelPrefab::maxLods)
            std::abort();
        for (uint32_t i = 1; i < count; ++i)
            if (prefab->lods[i].lodDistance < prefab->lods[i - 1].lodDistance)
                std::abort();
        for (float distanceSq : {-1.0f, 0.0f, 100.0f, 1e6f, 1e30f})
            if (prefab->selectLod(distanceSq) >= count)
                std::abort();
        prefab->getModelSize();
    }
    return 0;
}
