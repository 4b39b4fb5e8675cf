#include "game/app/AppSwitches.h"

namespace QNL {

bool debugModeEnabled = false;
bool consoleEnabled = false;

} // namespace QNL
