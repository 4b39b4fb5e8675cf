#include "engine/material/MatOpConstant3Vector.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

SlotInfo MatOpConstant3Vector::slotInfo(int slot) const {
    if (slot == 0)
        return SlotInfo{3, L"val", L""};
    if (slot == 1)
        return SlotInfo{1, formatConstantLabel(m_val[0]), L"x"};
    if (slot == 2)
        return SlotInfo{1, formatConstantLabel(m_val[1]), L"y"};
    if (slot == 3)
        return SlotInfo{1, formatConstantLabel(m_val[2]), L"z"};
    return SlotInfo{};
}

std::wstring MatOpConstant3Vector::emitCode() {
    return head() + L"float3(" + valueText(m_val[0]) + L", " + valueText(m_val[1]) + L", " +
           valueText(m_val[2]) + L")";
}

} // namespace QNL
