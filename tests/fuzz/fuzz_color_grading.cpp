// A colour-grading table (".cube", "cfg/LUT") as the options load it,
// the file's bytes served by the file layer.
#include "tests/fuzz/FuzzReadFile.h"
#include "engine/post/CubeTableReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    fuzzfile::serve(data, size);
    QNL::PostEffectColorGrading::Table table{};
    // With the identity check, which reads every row again.
    bool identity = false;
    QNL::readCubeTable(L"cfg/LUT/fuzz.cube", table, &identity);
    return 0;
}
