#include "engine/material/MatOpClamp.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

std::wstring MatOpClamp::emitCode() {
    const std::wstring value = in(0);
    std::wstring low = in(1);
    if (low.empty())
        low = L"0.0f";
    std::wstring high = in(2);
    if (high.empty())
        high = L"1.0f";
    return head() + L"clamp(" + value + L", " + low + L", " + high + L")";
}

} // namespace QNL
