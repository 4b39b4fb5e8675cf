// A kind of buff: a timed change of happiness, speed and work of its owner.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace QNL {

struct BuffConfig {
    std::string name;
    bool interpolate = false;
    int32_t timeout = 0;
    int32_t happy = 0;
    float workScale = 1.0f;
    float moveScale = 1.0f;
};

bool loadBuffsConfig(std::map<std::string, BuffConfig>& buffs);

} // namespace QNL
