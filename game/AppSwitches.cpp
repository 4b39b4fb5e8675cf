#include "AppSwitches.h"

namespace QNL {

bool debugSwitch = false;
bool consoleSwitch = false;

} // namespace QNL
