// Bytecode of an HLSL snippet with entry "main", through the layer's compiler; empty, with a
// test failure that carries the compiler's messages, when it does not compile.
#pragma once

#include "platform/tests/support/ComRef.h"

#include <plat/d3dcompiler.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

inline std::vector<uint8_t> compileHlsl(const std::string& source, const char* profile) {
    ComRef<ID3DBlob> code, messages;
    const HRESULT hr = D3DCompile(source.data(), source.size(), "test.hlsl", nullptr, nullptr, "main", profile, 0, 0,
                                  code.out(), messages.out());
    EXPECT_EQ(hr, S_OK) << profile << ": "
                        << (messages ? static_cast<const char*>(messages->GetBufferPointer()) : "");
    if (FAILED(hr) || !code)
        return {};
    const auto* p = static_cast<const uint8_t*>(code->GetBufferPointer());
    return std::vector<uint8_t>(p, p + code->GetBufferSize());
}

} // namespace testsupport
