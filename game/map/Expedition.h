// A running expedition of a building: its time run, what it looks for and its outcome, drawn
// when it starts. The map counts it once per 1000 ms pass while the building is built; at
// expeditionTime the outcome is carried out (a new plant, tree or animal kind, or a donkey
// for a free stable) and a harbour is replaced by "TravelerShip" or "Traveler".
#pragma once

#include <cstdint>
#include <memory>

namespace pugi {
class xml_node;
}

namespace QNL {

class Building;

class Expedition {
public:
    Expedition() = default;
    Expedition(const std::shared_ptr<Building>& building, uint32_t t, int32_t type, bool success);

    // A record read from a saved "e" node; without its building it stays empty.
    static Expedition load(const pugi::xml_node& node);
    // The attributes "b", "t", "type" and "f"; only for a record whose building exists.
    void save(pugi::xml_node& node) const;

    // One pass: counts 1000 ms while the building is built, then finishes at expeditionTime.
    void update();
    // The counting of a pass alone; true when the outcome is due.
    bool count();
    // The outcome; nothing when the building is gone.
    void finish();
    bool isFinished() const;
    // Null when the building is gone.
    Building* getBuilding() const;

    std::weak_ptr<Building> building;
    uint32_t t = 0;
    // 0 plants, 1 trees, 2 animals; other values find nothing.
    int32_t type = 0;
    bool success = false;
};

// The outcome draw: (rand() % 10001) * 0.01 at most the chance in percent.
bool drawExpeditionSuccess(float chance);

} // namespace QNL
