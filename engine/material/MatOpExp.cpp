#include "engine/material/MatOpExp.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpExp::inputs[] = {{0, L"op", L""}};
const SlotInfo MatOpExp::outputs[] = {{0, L"resut", L""}};

MatOp* MatOpExp::create(MaterialSheme* owner, float x, float y) {
    MatOpExp* node = new MatOpExp(owner);
    node->m_x = x;
    node->m_y = y;
    return node;
}

SlotInfo MatOpExp::slotInfo(int slot) const {
    SlotInfo info = tableSlot(slot, inputs, inputCount, outputs, outputCount);
    if (slot == 0)
        info.dimension = dim(0);
    return info;
}

std::wstring MatOpExp::emitCode() {
    return head() + L"exp(" + in(0) + L")";
}

} // namespace QNL
