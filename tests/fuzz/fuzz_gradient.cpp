// A colour gradient file (cfg/grad) as fires, smoke and the tornado's dust read it, the file's
// bytes served by the file layer, and colours taken along it.
#include "tests/fuzz/FuzzReadFile.h"
#include "engine/scene/Gradient.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    fuzzfile::serve(data, size);
    QNL::Gradient gradient;
    gradient.loadFromFile(L"cfg/grad/fuzz.xml");
    for (float t : {-1.0f, 0.0f, 0.3f, 0.5f, 1.0f, 2.0f})
        gradient.getColor(t);
    return 0;
}
