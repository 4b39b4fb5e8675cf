#include "engine/material/MatOpSign.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpSign::inputs[] = {{0, L"src", L""}};
const SlotInfo MatOpSign::outputs[] = {{0, L"result", L""}};

MatOp* MatOpSign::create(MaterialSheme* owner, float x, float y) {
    MatOpSign* node = new MatOpSign(owner);
    node->m_x = x;
    node->m_y = y;
    return node;
}

SlotInfo MatOpSign::slotInfo(int slot) const {
    SlotInfo info = tableSlot(slot, inputs, inputCount, outputs, outputCount);
    if (slot == 0)
        info.dimension = dim(0);
    return info;
}

std::wstring MatOpSign::emitCode() {
    return head() + L"sign(" + in(0) + L")";
}

} // namespace QNL
