// One house's barns, nearest first, as weak references: a removed barn stays in its place and
// answers null. Scripts see it as "BarnsList". (Stand-in for the map tasks' barns navigation,
// which fills the lists from measured walking ways: here a list holds every building whose
// configuration serves houses as a barn, sorted by straight distance to the house.)
#pragma once

#include <memory>
#include <vector>

namespace QNL {

class Building;

class BarnsList {
public:
    // The house's barns among the buildings, nearest to the house first (equal distances keep
    // the buildings' order). The house itself is never listed.
    void fillNearest(const Building& house, const std::vector<std::shared_ptr<Building>>& buildings);
    // The barn at the index; null when it is gone or the index is not below the count.
    Building* getBarn(unsigned int index) const;
    // The entries, removed barns included.
    unsigned int getBarnsCount() const { return static_cast<unsigned int>(barns_.size()); }

private:
    std::vector<std::weak_ptr<Building>> barns_;
};

// A building that serves houses as a barn: its configuration says so.
bool isHousesBarn(const Building& building);

} // namespace QNL
