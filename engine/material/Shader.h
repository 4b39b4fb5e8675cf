// A compiled shader program. Stand-in: its file, entry point and byte code; objects come
// from the shader pool.
#pragma once

#include "engine/core/FixedObjectPool.h"

#include <string>
#include <vector>

namespace QNL {

class Shader {
public:
    QNL_POOLED_ALLOCATION(pool)

    Shader(std::string fileName, std::string entryPoint);
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    std::string fileName;
    std::string entryPoint;
    std::vector<unsigned char> byteCode;

    // Blocks of 128 KiB.
    static FixedObjectPool<> pool;
};

} // namespace QNL
