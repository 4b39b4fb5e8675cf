// A building's collision model file, as the navigation settings read it for a prefab's
// collision name (mods ship them). A file shorter than its counts stops the program by design:
// the stop ends the input (FuzzStop.h). The indices are not checked here: the floor-height
// probe skips a triangle that names a point the model lacks.
#include "game/terrain/CollisionModelReader.h"
#include "tests/fuzz/FuzzBytes.h"
#include "tests/fuzz/FuzzStop.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22))
        return 0;
    const QNL::FileData file = fuzzfile::asFileData(data, size);
    QNL::CollisionModel model;
    FuzzStop::run([&] {
        QNL::readCollisionModel(file, "models/fuzz.col", model);
        if (model.indices.size() % 3 != 0)
            std::abort();
    });
    return 0;
}
