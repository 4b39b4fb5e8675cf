#include "engine/material/MatOpExp2.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpExp2::inputs[] = {{0, L"op", L""}};
const SlotInfo MatOpExp2::outputs[] = {{0, L"resut", L""}};

MatOp* MatOpExp2::create(MaterialSheme* owner, float x, float y) {
    MatOpExp2* node = new MatOpExp2(owner);
    node->m_x = x;
    node->m_y = y;
    return node;
}

SlotInfo MatOpExp2::slotInfo(int slot) const {
    SlotInfo info = tableSlot(slot, inputs, inputCount, outputs, outputCount);
    if (slot == 0)
        info.dimension = dim(0);
    return info;
}

std::wstring MatOpExp2::emitCode() {
    return head() + L"exp2(" + in(0) + L")";
}

} // namespace QNL
