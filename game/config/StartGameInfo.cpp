#include "game/config/StartGameInfo.h"

namespace QNL {

StartGameInfo::StartGameInfo() : userLanding(unsetFloat(), unsetFloat()) {}

} // namespace QNL
