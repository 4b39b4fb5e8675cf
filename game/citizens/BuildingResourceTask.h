// The base of the tasks that move one resource into or out of a usable building's storage.
// The amount is reserved in the building (a put or a pick reservation) from the task's making
// to its destruction, run or not; the owner's own storage is not touched. Saved with "u",
// "res_type" and "c".
#pragma once

#include "game/citizens/AiTask.h"

#include <memory>
#include <string>

namespace QNL {

class Building;

class BuildingResourceTask : public AiTask {
public:
    ~BuildingResourceTask() override;

    std::string getDescription() const override { return getTypeName() + " (" + resType + ")"; }
    void save(pugi::xml_node& node) const override;

    ObjectUID getBuildingUid() const { return buildingUid; }
    const std::string& getResType() const { return resType; }
    uint32_t getCount() const { return count; }

protected:
    // pick: the task holds a pick reservation, else a put reservation.
    BuildingResourceTask(LiveObject* owner, ObjectUID buildingUid, const std::string& resType, uint32_t count,
                         bool pick);

    // The building while it exists.
    std::shared_ptr<Building> findBuilding() const;

    ObjectUID buildingUid;
    std::string resType;
    uint32_t count;

private:
    // Takes (1) or gives back (-1) the count in the held reservation.
    void reserve(int32_t sign) const;

    bool pick;
};

} // namespace QNL
