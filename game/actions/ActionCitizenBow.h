// The first-person bow tool: the ability it serves and its number. (Stand-in: the aiming,
// the arrow and its trajectory come with the player tools.)
#pragma once

#include "game/actions/Action.h"

namespace QNL {

class Ability;

class ActionCitizenBow : public Action {
public:
    ActionCitizenBow(Ability* ability, float number);
    std::string getName() const override { return "ActionCitizenBow"; }

    Ability* ability = nullptr;
    float number = 0.0f;
};

} // namespace QNL
