// The transport-way tool (type 15): gives a building that keeps transport ways (a stable) one
// more way between two storages: the first click picks the storage the goods come from, the
// second the storage they go to. Each click is judged by the storage's class against the
// way's mode and resource; the pair by the scripts' way rule; the owner records the way and
// logs it. Refused clicks are silent. A secondary click ends it. Main thread.
#pragma once

#include "game/actions/Action.h"
#include "game/actions/CellOverlay.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QNL {

class Building;

class ActionAddTransportWay : public Action {
public:
    // Way modes of the scripts.
    static constexpr int32_t wayDefault = 0;
    static constexpr int32_t wayAll = 1;
    static constexpr int32_t wayFood = 2;
    static constexpr int32_t wayMaterial = 3;

    ActionAddTransportWay(uint32_t owner, int32_t mode, const std::string& resource);
    ~ActionAddTransportWay() override;

    std::string getName() const override { return "ActionAddTransportWay"; }
    // True when the way was handed to the owner.
    bool process() override;
    void activate() override;

    // Whether a storage of the class may be an end of a way of the mode and resource.
    static bool acceptsStorage(uint32_t storageClass, int32_t mode, const std::string& resource);

    uint32_t ownerUid;
    std::string resourceName;
    int32_t wayMode;
    uint32_t firstStorageUid = 0;
    // The action name of the phase's cursor.
    std::string cursorMode;
    std::vector<HelpLine> help;
    const std::vector<HelpLine>* helpLines() const override { return &help; }

protected:
    // The building under the mouse cursor; null for none.
    virtual Building* buildingUnderCursor() const;

private:
    void restart();
    void updateHelp();
};

} // namespace QNL
