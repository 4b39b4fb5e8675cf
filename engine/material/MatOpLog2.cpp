#include "engine/material/MatOpLog2.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpLog2::inputs[] = {{0, L"src", L""}};
const SlotInfo MatOpLog2::outputs[] = {{0, L"result", L""}};

MatOp* MatOpLog2::create(MaterialSheme* owner, float x, float y) {
    MatOpLog2* node = new MatOpLog2(owner);
    node->m_x = x;
    node->m_y = y;
    return node;
}

SlotInfo MatOpLog2::slotInfo(int slot) const {
    SlotInfo info = tableSlot(slot, inputs, inputCount, outputs, outputCount);
    if (slot == 0)
        info.dimension = dim(0);
    return info;
}

std::wstring MatOpLog2::emitCode() {
    return head() + L"log2(" + in(0) + L")";
}

} // namespace QNL
