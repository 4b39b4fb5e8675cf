// Setting a game parameter by its configuration name, for tests and benchmarks.
#pragma once

#include <game/config/GameParams.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace testsupport {

// Sets the float or unsigned parameter of that name; false when there is none.
inline bool setGameParamByName(QNL::GameParams& params, const std::string& name, float value) {
    const auto& floats = QNL::GameParams::floatNames;
    const auto f = std::find(floats.begin(), floats.end(), name);
    if (f != floats.end()) {
        params.floatValues[static_cast<size_t>(f - floats.begin())] = value;
        return true;
    }
    const auto& uints = QNL::GameParams::uintNames;
    const auto u = std::find(uints.begin(), uints.end(), name);
    if (u == uints.end())
        return false;
    params.uintValues[static_cast<size_t>(u - uints.begin())] = static_cast<uint32_t>(value);
    return true;
}

} // namespace testsupport
