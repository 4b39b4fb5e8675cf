#include "engine/material/MatOpSaturate.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpSaturate::inputs[] = {{0, L"src", L""}};
const SlotInfo MatOpSaturate::outputs[] = {{0, L"resut", L""}};

MatOp* MatOpSaturate::create(MaterialSheme* owner, float x, float y) {
    MatOpSaturate* node = new MatOpSaturate(owner);
    node->m_x = x;
    node->m_y = y;
    return node;
}

SlotInfo MatOpSaturate::slotInfo(int slot) const {
    SlotInfo info = tableSlot(slot, inputs, inputCount, outputs, outputCount);
    if (slot == 0)
        info.dimension = dim(0);
    return info;
}

std::wstring MatOpSaturate::emitCode() {
    return head() + L"saturate(" + in(0) + L")";
}

} // namespace QNL
