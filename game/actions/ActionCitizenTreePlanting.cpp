#include "game/actions/ActionCitizenTreePlanting.h"

namespace QNL {

ActionCitizenTreePlanting::ActionCitizenTreePlanting(Ability* ability, float number)
    : Action(18), ability(ability), number(number) {
    controller = std::make_unique<ActionController>();
}

} // namespace QNL
