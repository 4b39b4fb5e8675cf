#include "game/ui/WindowResSelect.h"

namespace QNL {

WindowResSelect::WindowResSelect() : WindowGame("GUI/layouts/ResGathering.layout", "city_hud") {}

} // namespace QNL
