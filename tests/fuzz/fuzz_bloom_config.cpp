// A bloom strength file ("cfg/bloom*.cfg") as the options read it.
#include "game/app/BloomConfigReader.h"
#include "tests/fuzz/FuzzBytes.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    QNL::PostEffectBloom::Params params;
    QNL::readBloomConfig(fuzzfile::asFileData(data, size), params);
    return 0;
}
