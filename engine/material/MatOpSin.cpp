#include "engine/material/MatOpSin.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpSin::inputs[] = {{0, L"op", L""}};
const SlotInfo MatOpSin::outputs[] = {{0, L"resut", L""}};

MatOp* MatOpSin::create(MaterialSheme* owner, float x, float y) {
    MatOpSin* node = new MatOpSin(owner);
    node->m_x = x;
    node->m_y = y;
    return node;
}

SlotInfo MatOpSin::slotInfo(int slot) const {
    SlotInfo info = tableSlot(slot, inputs, inputCount, outputs, outputCount);
    if (slot == 0)
        info.dimension = dim(0);
    return info;
}

std::wstring MatOpSin::emitCode() {
    return head() + L"sin(" + in(0) + L")";
}

} // namespace QNL
