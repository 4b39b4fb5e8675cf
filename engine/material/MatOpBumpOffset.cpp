#include "engine/material/MatOpBumpOffset.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

std::wstring MatOpBumpOffset::emitCode() {
    const std::wstring start = head();
    const std::wstring in0 = in(0);
    return start + in0 +
           L" + /*View*/mul(-View.xyz, transpose(local2view)).xy/mul(-View.xyz, transpose(local2view)).z*" +
           in(1);
}

} // namespace QNL
