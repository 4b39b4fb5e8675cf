#include "engine/material/MatOpConstant.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

MatOp* MatOpConstant::create(MaterialSheme* owner, float x, float y) {
    MatOpConstant* node = new MatOpConstant(owner);
    node->m_x = x;
    node->m_y = y;
    return node;
}

SlotInfo MatOpConstant::slotInfo(int slot) const {
    if (slot == 0)
        return SlotInfo{1, formatConstantLabel(m_val[0]), L""};
    return SlotInfo{};
}

std::wstring MatOpConstant::emitCode() {
    return head() + valueText(m_val[0]);
}

} // namespace QNL
