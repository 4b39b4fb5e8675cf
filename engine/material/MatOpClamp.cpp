#include "engine/material/MatOpClamp.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpClamp::inputs[] = {{0, L"val", L""}, {0, L"min", L""}, {0, L"max", L""}};
const SlotInfo MatOpClamp::outputs[] = {{0, L"resut", L""}};

SlotInfo MatOpClamp::slotInfo(int slot) const {
    SlotInfo info = tableSlot(slot, inputs, inputCount, outputs, outputCount);
    if (slot == 0)
        info.dimension = dim(0);
    return info;
}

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
