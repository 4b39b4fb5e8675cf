#include "engine/material/MatOpPower.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpPower::inputs[] = {{0, L"src", L""}, {1, L"power", L""}};
const SlotInfo MatOpPower::outputs[] = {{0, L"result", L""}};

SlotInfo MatOpPower::slotInfo(int slot) const {
    SlotInfo info = tableSlot(slot, inputs, inputCount, outputs, outputCount);
    if (slot == 0)
        info.dimension = dim(0);
    return info;
}

std::wstring MatOpPower::emitCode() {
    const std::wstring start = head();
    const std::wstring in0 = in(0);
    return start + L"pow(" + in0 + L", " + in(1) + L")";
}

} // namespace QNL
