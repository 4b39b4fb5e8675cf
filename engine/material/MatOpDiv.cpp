#include "engine/material/MatOpDiv.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpDiv::inputs[] = {{0, L"op1", L""}, {0, L"op2", L""}};
const SlotInfo MatOpDiv::outputs[] = {{0, L"result", L""}};

SlotInfo MatOpDiv::slotInfo(int slot) const {
    SlotInfo info = tableSlot(slot, inputs, inputCount, outputs, outputCount);
    if (slot == 0)
        info.dimension = dim(0);
    return info;
}

std::wstring MatOpDiv::emitCode() {
    const std::wstring start = head();
    const std::wstring in0 = in(0);
    return start + in0 + L" / " + in(1);
}

} // namespace QNL
