#include "engine/material/MatOpAdd.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpAdd::inputs[] = {{0, L"op1", L""}, {0, L"op2", L""}};
const SlotInfo MatOpAdd::outputs[] = {{0, L"result", L""}};

SlotInfo MatOpAdd::slotInfo(int slot) const {
    SlotInfo info = tableSlot(slot, inputs, inputCount, outputs, outputCount);
    if (slot == 0)
        info.dimension = dim(0);
    return info;
}

std::wstring MatOpAdd::emitCode() {
    const std::wstring start = head();
    const std::wstring in0 = in(0);
    return start + in0 + L" + " + in(1);
}

} // namespace QNL
