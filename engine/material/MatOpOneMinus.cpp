#include "engine/material/MatOpOneMinus.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpOneMinus::inputs[] = {{0, L"op", L""}};
const SlotInfo MatOpOneMinus::outputs[] = {{0, L"resut", L""}};

MatOp* MatOpOneMinus::create(MaterialSheme* owner, float x, float y) {
    MatOpOneMinus* node = new MatOpOneMinus(owner);
    node->m_x = x;
    node->m_y = y;
    return node;
}

SlotInfo MatOpOneMinus::slotInfo(int slot) const {
    SlotInfo info = tableSlot(slot, inputs, inputCount, outputs, outputCount);
    if (slot == 0)
        info.dimension = dim(0);
    return info;
}

std::wstring MatOpOneMinus::emitCode() {
    return head() + L"1 - " + in(0);
}

} // namespace QNL
