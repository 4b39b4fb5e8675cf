#include "engine/material/MatOpAbs.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpAbs::inputs[] = {{0, L"op", L""}};
const SlotInfo MatOpAbs::outputs[] = {{0, L"resut", L""}};

MatOp* MatOpAbs::create(MaterialSheme* owner, float x, float y) {
    MatOpAbs* node = new MatOpAbs(owner);
    node->m_x = x;
    node->m_y = y;
    return node;
}

SlotInfo MatOpAbs::slotInfo(int slot) const {
    SlotInfo info = tableSlot(slot, inputs, inputCount, outputs, outputCount);
    if (slot == 0)
        info.dimension = dim(0);
    return info;
}

std::wstring MatOpAbs::emitCode() {
    return head() + L"abs( " + in(0) + L" )";
}

} // namespace QNL
