#include "engine/material/MatOpACos.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpACos::inputs[] = {{0, L"op", L""}};
const SlotInfo MatOpACos::outputs[] = {{0, L"resut", L""}};

MatOp* MatOpACos::create(MaterialSheme* owner, float x, float y) {
    MatOpACos* node = new MatOpACos(owner);
    node->m_x = x;
    node->m_y = y;
    return node;
}

SlotInfo MatOpACos::slotInfo(int slot) const {
    SlotInfo info = tableSlot(slot, inputs, inputCount, outputs, outputCount);
    if (slot == 0)
        info.dimension = dim(0);
    return info;
}

std::wstring MatOpACos::emitCode() {
    return head() + L"acos(" + in(0) + L")";
}

} // namespace QNL
