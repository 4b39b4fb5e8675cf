#include "engine/material/MatOpMaterial.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

std::wstring MatOpMaterial::emitCode() {
    return std::wstring();
}

} // namespace QNL
