#include "engine/material/MatOpSub.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpSub::inputs[] = {{0, L"op1", L""}, {0, L"op2", L""}};
const SlotInfo MatOpSub::outputs[] = {{0, L"result", L""}};

SlotInfo MatOpSub::slotInfo(int slot) const {
    SlotInfo info = tableSlot(slot, inputs, inputCount, outputs, outputCount);
    if (slot == 0)
        info.dimension = dim(0);
    return info;
}

std::wstring MatOpSub::emitCode() {
    const std::wstring start = head();
    const std::wstring in0 = in(0);
    return start + in0 + L" - " + in(1);
}

} // namespace QNL
