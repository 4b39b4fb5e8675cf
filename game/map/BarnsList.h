// One house's barns, nearest first by measured way length, as weak references: a removed barn
// stays in its place and answers null until checkValid erases it. Scripts see it as
// "BarnsList". Filled from the house's ways record by BarnsNavigation, which owns it.
//
// Threads: no lock. The map fills and checks the lists in fixed phases of its update; the
// citizens' jobs and scripts only read them in between.
#pragma once

#include <memory>
#include <vector>

namespace QNL {

class Building;
class HouseWaysInfo;

class BarnsList {
public:
    // Makes the list the living barns of the record, in the record's order.
    void fill(const HouseWaysInfo& record);
    // Erases the barns that the house (never null) can no longer use: gone, without a door
    // toward the other building, or off the house's island. The order of the rest is kept.
    void checkValid(const Building* house);
    // The barn at the index; null when it is gone or the index is not below the count.
    Building* getBarn(unsigned int index) const;
    // The entries, removed barns included until checkValid.
    unsigned int getBarnsCount() const { return static_cast<unsigned int>(barns.size()); }

private:
    // Whether the house can still reach the barn door to door.
    static bool canUseBarn(const Building& house, const Building& barn);

    std::vector<std::weak_ptr<Building>> barns;
};

} // namespace QNL
