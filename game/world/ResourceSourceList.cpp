#include "game/world/ResourceSourceList.h"

namespace QNL {

void ResourceSourceList::clear() {
    for (Record& record : records)
        record.reset();
    records.clear();
}

} // namespace QNL
