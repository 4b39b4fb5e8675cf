#include "game/actions/ActionCitizenBow.h"

namespace QNL {

ActionCitizenBow::ActionCitizenBow(Ability* ability, float number) : Action(17), ability(ability), number(number) {
    controller = std::make_unique<ActionController>();
}

} // namespace QNL
