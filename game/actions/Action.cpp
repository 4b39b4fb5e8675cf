#include "game/actions/Action.h"

namespace QNL {

Action::Action(uint32_t type) : type(type) {}

Action::~Action() = default;

} // namespace QNL
