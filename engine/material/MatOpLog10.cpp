#include "engine/material/MatOpLog10.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpLog10::inputs[] = {{0, L"src", L""}};
const SlotInfo MatOpLog10::outputs[] = {{0, L"result", L""}};

MatOp* MatOpLog10::create(MaterialSheme* owner, float x, float y) {
    MatOpLog10* node = new MatOpLog10(owner);
    node->m_x = x;
    node->m_y = y;
    return node;
}

SlotInfo MatOpLog10::slotInfo(int slot) const {
    SlotInfo info = tableSlot(slot, inputs, inputCount, outputs, outputCount);
    if (slot == 0)
        info.dimension = dim(0);
    return info;
}

std::wstring MatOpLog10::emitCode() {
    return head() + L"log10(" + in(0) + L")";
}

} // namespace QNL
