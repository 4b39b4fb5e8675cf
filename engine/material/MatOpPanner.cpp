#include "engine/material/MatOpPanner.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpPanner::inputs[] = {{0, L"tc", L""}, {0, L"time", L""}};
const SlotInfo MatOpPanner::outputs[] = {{2, L"result", L""}};

SlotInfo MatOpPanner::slotInfo(int slot) const {
    return tableSlot(slot, inputs, inputCount, outputs, outputCount);
}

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
