#include "Navigation/QuadTreeMapQueryManager.h"

namespace QNL {

QuadTreeMapQueryManager* QuadTreeMapQueryManager::getInstance() {
    // Never destroyed: searches may run until the process ends.
    static QuadTreeMapQueryManager* const instance = new QuadTreeMapQueryManager;
    return instance;
}

} // namespace QNL
