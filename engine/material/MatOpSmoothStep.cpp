#include "engine/material/MatOpSmoothStep.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpSmoothStep::inputs[] = {{0, L"min", L""}, {0, L"max", L""}, {0, L"val", L""}};
const SlotInfo MatOpSmoothStep::outputs[] = {{0, L"resut", L""}};

SlotInfo MatOpSmoothStep::slotInfo(int slot) const {
    SlotInfo info = tableSlot(slot, inputs, inputCount, outputs, outputCount);
    if (slot == 0)
        info.dimension = dim(0);
    return info;
}

std::wstring MatOpSmoothStep::emitCode() {
    const std::wstring start = head();
    const std::wstring in0 = in(0);
    const std::wstring in1 = in(1);
    return start + L"smoothstep(" + in0 + L", " + in1 + L", " + in(2) + L")";
}

} // namespace QNL
