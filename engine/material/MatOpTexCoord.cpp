#include "engine/material/MatOpTexCoord.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

std::wstring MatOpTexCoord::emitCode() {
    std::wstring expression = L"Input.tc";
    const int offsetDimension = dim(0);
    if (offsetDimension == 2) {
        const std::wstring offset = in(0);
        expression += L"+float4(" + offset + L", " + offset + L")";
    } else if (offsetDimension == 4 || offsetDimension == 1) {
        expression += L"+" + in(0);
    }
    return head() + expression;
}

} // namespace QNL
