#include "engine/material/MatOpPanner.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

std::wstring MatOpPanner::emitCode() {
    std::wstring coords = in(0);
    if (coords.empty())
        coords = L"Input.tc.xy";
    std::wstring time = in(1);
    if (time.empty())
        time = L"asuint(g_EngineParam.x)";
    return head() + coords + L"+ float2(" + valueText(m_val[0]) + L"," + valueText(m_val[1]) + L")*" + time;
}

} // namespace QNL
