// Finds a citizen for a free work place of one building. (Stand-in for the map tasks: the
// candidates are the grown citizens without a work building whose work role is empty or the
// profession; the nearest one that can reach the building is taken, by straight distance.)
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace QNL {

class Building;
class Human;

class FindProfessionCitizenTask {
public:
    // A null building stops the program.
    explicit FindProfessionCitizenTask(const std::shared_ptr<Building>& building);
    // Collects the candidates.
    void start();
    // Assigns the nearest reachable candidate (work role, then work building); false when
    // none can be assigned.
    bool perform(const std::string& profession);

private:
    std::shared_ptr<Building> building_;
    std::vector<Human*> candidates_;
};

} // namespace QNL
