#include "engine/material/MatOpConstant.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

SlotInfo MatOpConstant::slotInfo(int slot) const {
    if (slot == 0)
        return SlotInfo{1, formatConstantLabel(m_val[0]), L""};
    return SlotInfo{};
}

std::wstring MatOpConstant::emitCode() {
    return head() + valueText(m_val[0]);
}

} // namespace QNL
