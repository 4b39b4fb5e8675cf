#include "engine/material/MatOpInv.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpInv::inputs[] = {{0, L"op", L""}};
const SlotInfo MatOpInv::outputs[] = {{0, L"resut", L""}};

MatOp* MatOpInv::create(MaterialSheme* owner, float x, float y) {
    MatOpInv* node = new MatOpInv(owner);
    node->m_x = x;
    node->m_y = y;
    return node;
}

SlotInfo MatOpInv::slotInfo(int slot) const {
    SlotInfo info = tableSlot(slot, inputs, inputCount, outputs, outputCount);
    if (slot == 0)
        info.dimension = dim(0);
    return info;
}

std::wstring MatOpInv::emitCode() {
    return head() + L" - " + in(0);
}

} // namespace QNL
