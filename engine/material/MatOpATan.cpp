#include "engine/material/MatOpATan.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpATan::inputs[] = {{0, L"op", L""}};
const SlotInfo MatOpATan::outputs[] = {{0, L"resut", L""}};

MatOp* MatOpATan::create(MaterialSheme* owner, float x, float y) {
    MatOpATan* node = new MatOpATan(owner);
    node->m_x = x;
    node->m_y = y;
    return node;
}

SlotInfo MatOpATan::slotInfo(int slot) const {
    SlotInfo info = tableSlot(slot, inputs, inputCount, outputs, outputCount);
    if (slot == 0)
        info.dimension = dim(0);
    return info;
}

std::wstring MatOpATan::emitCode() {
    return head() + L"atan(" + in(0) + L")";
}

} // namespace QNL
