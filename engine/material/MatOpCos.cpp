#include "engine/material/MatOpCos.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpCos::inputs[] = {{0, L"op", L""}};
const SlotInfo MatOpCos::outputs[] = {{0, L"resut", L""}};

MatOp* MatOpCos::create(MaterialSheme* owner, float x, float y) {
    MatOpCos* node = new MatOpCos(owner);
    node->m_x = x;
    node->m_y = y;
    return node;
}

SlotInfo MatOpCos::slotInfo(int slot) const {
    SlotInfo info = tableSlot(slot, inputs, inputCount, outputs, outputCount);
    if (slot == 0)
        info.dimension = dim(0);
    return info;
}

std::wstring MatOpCos::emitCode() {
    return head() + L"cos(" + in(0) + L")";
}

} // namespace QNL
