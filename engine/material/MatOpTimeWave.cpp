#include "engine/material/MatOpTimeWave.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpTimeWave::outputs[] = {
    {4, L"wave", L""}, {1, L"min", L"x"}, {1, L"max", L"y"}, {1, L"period", L"z"}, {1, L"wave", L"w"}};

SlotInfo MatOpTimeWave::slotInfo(int slot) const {
    return tableSlot(slot, inputs, inputCount, outputs, outputCount);
}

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
