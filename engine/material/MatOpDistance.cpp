#include "engine/material/MatOpDistance.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpDistance::inputs[] = {{0, L"vec1", L""}, {0, L"vec2", L""}};
const SlotInfo MatOpDistance::outputs[] = {{1, L"distance", L""}};

SlotInfo MatOpDistance::slotInfo(int slot) const {
    return tableSlot(slot, inputs, inputCount, outputs, outputCount);
}

std::wstring MatOpDistance::emitCode() {
    const std::wstring start = head();
    const std::wstring in0 = in(0);
    return start + L"distance( " + in0 + L" , " + in(1) + L" )";
}

} // namespace QNL
