#include "engine/material/MatOpScreenCoord.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpScreenCoord::outputs[] = {{2, L"xy", L""}, {1, L"x", L"x"}, {1, L"y", L"y"}};

SlotInfo MatOpScreenCoord::slotInfo(int slot) const {
    return tableSlot(slot, inputs, inputCount, outputs, outputCount);
}

std::wstring MatOpScreenCoord::emitCode() {
    return head() + L"screenPos";
}

} // namespace QNL
