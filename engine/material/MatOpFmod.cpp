#include "engine/material/MatOpFmod.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpFmod::inputs[] = {{0, L"dividend", L""}, {0, L"divisor", L""}};
const SlotInfo MatOpFmod::outputs[] = {{0, L"result", L""}};

SlotInfo MatOpFmod::slotInfo(int slot) const {
    SlotInfo info = tableSlot(slot, inputs, inputCount, outputs, outputCount);
    if (slot == 0)
        info.dimension = dim(0);
    return info;
}

std::wstring MatOpFmod::emitCode() {
    const std::wstring start = head();
    const std::wstring in0 = in(0);
    return start + L"fmod(" + in0 + L", " + in(1) + L")";
}

} // namespace QNL
