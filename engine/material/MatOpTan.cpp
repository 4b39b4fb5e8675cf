#include "engine/material/MatOpTan.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpTan::inputs[] = {{0, L"op", L""}};
const SlotInfo MatOpTan::outputs[] = {{0, L"resut", L""}};

MatOp* MatOpTan::create(MaterialSheme* owner, float x, float y) {
    MatOpTan* node = new MatOpTan(owner);
    node->m_x = x;
    node->m_y = y;
    return node;
}

SlotInfo MatOpTan::slotInfo(int slot) const {
    SlotInfo info = tableSlot(slot, inputs, inputCount, outputs, outputCount);
    if (slot == 0)
        info.dimension = dim(0);
    return info;
}

std::wstring MatOpTan::emitCode() {
    return head() + L"tan(" + in(0) + L")";
}

} // namespace QNL
