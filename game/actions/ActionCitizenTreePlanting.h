// The first-person tree-planting tool: the ability it serves and its number. (Stand-in: the
// placement preview and the planting come with the player tools.)
#pragma once

#include "game/actions/Action.h"

namespace QNL {

class Ability;

class ActionCitizenTreePlanting : public Action {
public:
    ActionCitizenTreePlanting(Ability* ability, float number);
    std::string getName() const override { return "ActionCitizenTreePlanting"; }

    Ability* ability = nullptr;
    float number = 0.0f;
};

} // namespace QNL
