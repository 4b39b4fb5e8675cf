#include "engine/material/MatOpMul.h"

#include "engine/material/MaterialSheme.h"

#include <algorithm>

namespace QNL {

const SlotInfo MatOpMul::inputs[] = {{0, L"op1", L""}, {0, L"op2", L""}};
const SlotInfo MatOpMul::outputs[] = {{0, L"result", L""}};

int MatOpMul::slotDimension(int slot) const {
    if (slot != 0)
        return MatOp::slotDimension(slot);
    const int first = dim(0);
    return first == 1 ? std::max(dim(1), 1) : first;
}

SlotInfo MatOpMul::slotInfo(int slot) const {
    SlotInfo info = tableSlot(slot, inputs, inputCount, outputs, outputCount);
    if (slot == 0)
        info.dimension = slotDimension(0);
    return info;
}

std::wstring MatOpMul::emitCode() {
    const std::wstring start = head();
    const std::wstring first = in(0);
    return start + first + L" * " + in(1);
}

} // namespace QNL
