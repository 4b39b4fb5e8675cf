#include "engine/material/MatOpTimeWave.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

std::wstring MatOpTimeWave::emitCode() {
    const std::wstring low = valueText(m_val[0]);
    const std::wstring high = valueText(m_val[1]);
    const std::wstring period = valueText(m_val[2]);
    std::wstring expression = L"float4(" + low + L", " + high + L", " + period + L", " +
                              L"(sin( (asuint(g_EngineParam.x)%" + period + L")*3.14159265359f*2.0f/" +
                              period;
    if (dim(0) != 0)
        expression += L"+" + in(0);
    expression += L")*.5f+.5f)*(" + high + L"-(" + low + L"))+" + low + L")";
    return head() + expression;
}

} // namespace QNL
