#include "engine/material/MatOpLerp.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpLerp::inputs[] = {{0, L"op1", L""}, {0, L"op2", L""}, {0, L"k", L""}};
const SlotInfo MatOpLerp::outputs[] = {{0, L"result", L""}};

SlotInfo MatOpLerp::slotInfo(int slot) const {
    SlotInfo info = tableSlot(slot, inputs, inputCount, outputs, outputCount);
    if (slot == 0)
        info.dimension = dim(0);
    return info;
}

std::wstring MatOpLerp::emitCode() {
    const std::wstring start = head();
    const std::wstring in0 = in(0);
    const std::wstring in1 = in(1);
    return start + L"lerp( " + in0 + L", " + in1 + L", " + in(2) + L")";
}

} // namespace QNL
