#include "engine/core/FileData.h"

namespace QNL {

std::string FileData::toString() const {
    if (size == 0 || !data)
        return std::string();
    return std::string(reinterpret_cast<const char*>(data.get()), size);
}

} // namespace QNL
