#include "engine/material/MatOpConstant2Vector.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

SlotInfo MatOpConstant2Vector::slotInfo(int slot) const {
    if (slot == 0)
        return SlotInfo{2, L"val", L""};
    if (slot == 1)
        return SlotInfo{1, formatConstantLabel(m_val[0]), L"x"};
    if (slot == 2)
        return SlotInfo{1, formatConstantLabel(m_val[1]), L"y"};
    return SlotInfo{};
}

std::wstring MatOpConstant2Vector::emitCode() {
    return head() + L"float2(" + valueText(m_val[0]) + L", " + valueText(m_val[1]) + L")";
}

} // namespace QNL
