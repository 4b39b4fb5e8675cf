// A material scheme (.msm) as the scheme pool reads it, the file's bytes served by the file
// layer, then the code generation of both passes over a small base text. There is no device: every slot's texture is declared as the
// 2D texture a missing file gives (FuzzNoDevice.cpp).
#include "tests/fuzz/FuzzReadFile.h"
#include "engine/core/RefPtr.h"
#include "engine/material/MaterialSheme.h"
#include "tests/fuzz/FuzzStop.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    fuzzfile::serve(data, size);
    QNL::RefPtr<QNL::MaterialSheme> scheme(new QNL::MaterialSheme(std::wstring(L"materials/fuzz.msm")));
    FuzzStop::run([&] {
        if (!scheme->loadFromFile())
            return;
        for (int pass = 0; pass < QNL::MaterialSheme::passCount; ++pass)
            scheme->generatePassText(pass, L"// base\n");
    });
    return 0;
}
