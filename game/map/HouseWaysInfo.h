// The way lengths measured from one house: to each barn (nearest first, the shortest kept
// apart) and to the other buildings of interest (construction sites, work buildings). The
// records live in the cells of the building ways grid, which creates and deletes them; the
// map's merged table and the barns lists only read them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace QNL {

class Building;

// A barn and the way length from the house to it.
struct BarnWay {
    // Does not keep the barn alive.
    std::weak_ptr<Building> barn;
    float length;
};

class HouseWaysInfo {
public:
    // Lowers minBarnLength to length when shorter; then, when the barn still exists, files it
    // in barns in front of the entries of equal length. A barn recorded twice is listed twice.
    void addLenToBarn(float length, uint32_t barnUid);

    float minBarnLength = 10000.0f;
    // The way length to every other building, by its id.
    std::map<uint32_t, float> buildingLengths;
    // Ascending by length at all times.
    std::vector<BarnWay> barns;
};

} // namespace QNL
