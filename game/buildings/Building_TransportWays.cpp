// A stable's transport ways. (Stand-in.)
#include "game/buildings/Building.h"

namespace QNL {

void Building::validateTransportWays() {}

} // namespace QNL
