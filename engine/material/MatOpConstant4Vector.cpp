#include "engine/material/MatOpConstant4Vector.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

SlotInfo MatOpConstant4Vector::slotInfo(int slot) const {
    if (slot == 0)
        return SlotInfo{4, L"val", L""};
    if (slot == 1)
        return SlotInfo{1, formatConstantLabel(m_val[0]), L"x"};
    if (slot == 2)
        return SlotInfo{1, formatConstantLabel(m_val[1]), L"y"};
    if (slot == 3)
        return SlotInfo{1, formatConstantLabel(m_val[2]), L"z"};
    if (slot == 4)
        return SlotInfo{1, formatConstantLabel(m_val[3]), L"w"};
    return SlotInfo{};
}

std::wstring MatOpConstant4Vector::emitCode() {
    return head() + L"float4(" + valueText(m_val[0]) + L", " + valueText(m_val[1]) + L", " +
           valueText(m_val[2]) + L", " + valueText(m_val[3]) + L")";
}

} // namespace QNL
