// A material scheme: the graph of material operations that a material is compiled from.
// Stand-in: its name and its operations, which it owns. Objects come from the scheme pool.
#pragma once

#include "engine/core/FixedObjectPool.h"
#include "engine/render/Resource.h"
#include "engine/material/MatOp.h"

#include <string>
#include <vector>

namespace QNL {

class MaterialSheme : public Resource {
public:
    QNL_POOLED_ALLOCATION(pool)

    explicit MaterialSheme(std::string name);
    ~MaterialSheme() override;
    MaterialSheme(const MaterialSheme&) = delete;
    MaterialSheme& operator=(const MaterialSheme&) = delete;

    std::string name;
    std::vector<MatOp*> ops;

    static constexpr uint32_t cellsPerBlock = 1024;
    // Blocks of 1,024 schemes.
    static FixedObjectPool<> pool;
};

} // namespace QNL
