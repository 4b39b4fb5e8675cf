// The animal-move tool (type 11): made by a script for a building and an amount (one animal,
// half of them, all of them), it moves that many of the building's animals to the building
// the player clicks next, when that one is built and keeps the same kind of animal, until it
// is full. A refused click keeps the tool waiting; a secondary click ends it. The moved
// animals walk to their new pen. Main thread only.
#pragma once

#include "game/actions/Action.h"
#include "game/actions/ToolHelp.h"

#include <vector>

namespace QNL {

class Building;

class ActionAnimalMove : public Action {
public:
    enum Amount : int32_t { One = 0, Half = 1, Full = 2 };

    ActionAnimalMove(uint32_t source, int32_t amount);
    ~ActionAnimalMove() override;

    std::string getName() const override { return "ActionAnimalMove"; }
    void activate() override;
    // True when the move was made (also when the destination was full).
    bool process() override;
    // The number of animals the amount asks for out of count.
    static uint32_t wanted(int32_t amount, uint32_t count);

    uint32_t sourceUid;
    int32_t moveAmount;
    std::vector<HelpLine> help;
    const std::vector<HelpLine>* helpLines() const override { return &help; }
    // Animals moved by the last move.
    uint32_t moved = 0;

protected:
    // The building under the mouse cursor, or null.
    virtual Building* buildingUnderCursor() const;
};

} // namespace QNL
