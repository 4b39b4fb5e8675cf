// The road lengths of one house: to the nearest barn, to each building of interest by its id,
// and the barns it reaches sorted by road length. (Stand-in for the map tasks: the record and
// addLenToBarn; the tasks that read the barn list come with them.)
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace QNL {

struct HouseWaysInfo {
    // A reachable barn and its road length.
    struct BarnWay {
        float length;
        uint32_t barnId;
    };

    // Lowers barnDistance to length when shorter and, when the barn still exists, files it
    // in barns by length (after those of equal length).
    void addLenToBarn(float length, uint32_t barnId);

    float barnDistance = 10000.0f;
    std::map<uint32_t, float> ways;
    std::vector<BarnWay> barns;
};

} // namespace QNL
