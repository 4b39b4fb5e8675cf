#include "engine/material/MatOpMad.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpMad::inputs[] = {{0, L"mul", L""}, {0, L"mul", L""}, {0, L"add", L""}};
const SlotInfo MatOpMad::outputs[] = {{0, L"result", L""}};

SlotInfo MatOpMad::slotInfo(int slot) const {
    SlotInfo info = tableSlot(slot, inputs, inputCount, outputs, outputCount);
    if (slot == 0)
        info.dimension = dim(0);
    return info;
}

std::wstring MatOpMad::emitCode() {
    const std::wstring start = head();
    const std::wstring in0 = in(0);
    const std::wstring in1 = in(1);
    return start + L"mad( " + in0 + L", " + in1 + L", " + in(2) + L")";
}

} // namespace QNL
