#include "engine/material/MatOpCeil.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpCeil::inputs[] = {{0, L"src", L""}};
const SlotInfo MatOpCeil::outputs[] = {{0, L"result", L""}};

MatOp* MatOpCeil::create(MaterialSheme* owner, float x, float y) {
    MatOpCeil* node = new MatOpCeil(owner);
    node->m_x = x;
    node->m_y = y;
    return node;
}

SlotInfo MatOpCeil::slotInfo(int slot) const {
    SlotInfo info = tableSlot(slot, inputs, inputCount, outputs, outputCount);
    if (slot == 0)
        info.dimension = dim(0);
    return info;
}

std::wstring MatOpCeil::emitCode() {
    return head() + L"ceil(" + in(0) + L")";
}

} // namespace QNL
