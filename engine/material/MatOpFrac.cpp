#include "engine/material/MatOpFrac.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpFrac::inputs[] = {{0, L"src", L""}};
const SlotInfo MatOpFrac::outputs[] = {{0, L"result", L""}};

MatOp* MatOpFrac::create(MaterialSheme* owner, float x, float y) {
    MatOpFrac* node = new MatOpFrac(owner);
    node->m_x = x;
    node->m_y = y;
    return node;
}

SlotInfo MatOpFrac::slotInfo(int slot) const {
    SlotInfo info = tableSlot(slot, inputs, inputCount, outputs, outputCount);
    if (slot == 0)
        info.dimension = dim(0);
    return info;
}

std::wstring MatOpFrac::emitCode() {
    return head() + L"frac(" + in(0) + L")";
}

} // namespace QNL
