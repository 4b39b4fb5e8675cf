#include "StorePlatform.h"

namespace QNL {

const std::vector<std::string>& getStatisticNames() {
    static const std::vector<std::string> names(18);
    return names;
}

StorePlatform* StorePlatform::getInstance() {
    static StorePlatform* platform = new StorePlatform();
    return platform;
}

void StorePlatform::resetAllStats(bool) {
    ++resets;
}

} // namespace QNL
