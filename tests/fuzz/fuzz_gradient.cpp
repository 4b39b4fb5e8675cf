// A colour gradient file (cfg/grad) as fires, smoke and the tornado's dust read it, the file's
// bytes served by the file layer, and colours taken along it.
#include "engine/core/FS.h"
#include "engine/scene/Gradient.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {
const uint8_t* fuzzData = nullptr;
size_t fuzzSize = 0;
} // namespace

namespace QNL::FS {

FileData readFile(const std::wstring&, bool* unreadable) {
    if (unreadable)
        *unreadable = false;
    FileData file;
    if (fuzzSize == 0)
        return file;
    file.size = static_cast<uint32_t>(fuzzSize);
    file.data.reset(new uint8_t[fuzzSize]);
    std::memcpy(file.data.get(), fuzzData, fuzzSize);
    return file;
}

} // namespace QNL::FS

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    fuzzData = data;
    fuzzSize = size;
    QNL::Gradient gradient;
    gradient.loadFromFile(L"cfg/grad/fuzz.xml");
    for (float t : {-1.0f, 0.0f, 0.3f, 0.5f, 1.0f, 2.0f})
        gradient.getColor(t);
    return 0;
}
