#include "game/store/StorePlatform.h"

#include "game/store/Steam.h"

namespace QNL {

StorePlatform* StorePlatform::getInstance() { return Steam::getInstance(); }

} // namespace QNL
