#include "engine/material/MatOpMask.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

int MatOpMask::outSlotsCount() const {
    return dim(0) + 1;
}

SlotInfo MatOpMask::slotInfo(int slot) const {
    static const SlotInfo components[] = {{1, L"x", L"x"}, {1, L"y", L"y"}, {1, L"z", L"z"}, {1, L"w", L"w"}};
    if (slot == ~0)
        return SlotInfo{dim(0), L"src", L""};
    if (slot == 0)
        return SlotInfo{dim(0), L"", L""};
    if (slot >= 1 && slot <= 4)
        return components[slot - 1];
    return SlotInfo{};
}

std::wstring MatOpMask::emitCode() {
    return head() + in(0);
}

} // namespace QNL
