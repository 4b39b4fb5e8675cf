#include "game/store/StorePlatform.h"

#include "game/store/Steam.h"

namespace QNL {

const std::vector<std::string>& getStatisticNames() {
    static const std::vector<std::string> names(18);
    return names;
}

StorePlatform* StorePlatform::getInstance() {
    return Steam::getInstance();
}

void StorePlatform::resetAllStats(bool) {
    ++resets;
}

} // namespace QNL
