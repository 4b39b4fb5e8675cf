#include "engine/material/MatOpFloor.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpFloor::inputs[] = {{0, L"src", L""}};
const SlotInfo MatOpFloor::outputs[] = {{0, L"result", L""}};

MatOp* MatOpFloor::create(MaterialSheme* owner, float x, float y) {
    MatOpFloor* node = new MatOpFloor(owner);
    node->m_x = x;
    node->m_y = y;
    return node;
}

SlotInfo MatOpFloor::slotInfo(int slot) const {
    SlotInfo info = tableSlot(slot, inputs, inputCount, outputs, outputCount);
    if (slot == 0)
        info.dimension = dim(0);
    return info;
}

std::wstring MatOpFloor::emitCode() {
    return head() + L"floor(" + in(0) + L")";
}

} // namespace QNL
