// The process-wide catalogue of the distinct shader combinations of material passes. A
// combination not seen before is appended, numbered from 0 in order of first registration
// and logged once; entries never move and are never removed, so every shader that appeared
// in one stays alive until the process ends. One block, made on first use, never freed.
//
// Lock: the registry's mutex is held for the search and the insertion; the new-combination
// line is written under it (registry lock first, log lock second).
#pragma once

#include "engine/material/PassShaderSet.h"
#include "engine/material/ShadersCombination.h"

#include <cstdint>
#include <mutex>

namespace QNL {

class ShadersCombinationRegistry {
public:
    static constexpr uint32_t capacity = 16384;

    static ShadersCombinationRegistry& instance();

    // The entry of the pass's combination, found or new. When the registry is full a new
    // combination is refused with a log line and an empty entry is answered.
    const ShadersCombination& registerCombination(const PassShaderSet& pass);

    uint32_t size();
    // Entry i, in order of registration.
    const ShadersCombination& entry(uint32_t index) const { return entries_[index]; }

    ShadersCombinationRegistry(const ShadersCombinationRegistry&) = delete;
    ShadersCombinationRegistry& operator=(const ShadersCombinationRegistry&) = delete;

private:
    ShadersCombinationRegistry() = default;

    std::mutex lock_;
    uint32_t count_ = 0;
    // The first count_ indices, sorted by key.
    uint32_t order_[capacity] = {};
    ShadersCombination entries_[capacity];
};

} // namespace QNL
