#include "engine/material/MatOpAppend.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpAppend::inputs[] = {
    {0, L"val1", L""}, {0, L"val2", L""}, {0, L"val3", L""}, {0, L"val4", L""}};
const SlotInfo MatOpAppend::outputs[] = {{0, L"resut", L""}};

int MatOpAppend::slotDimension(int slot) const {
    if (slot != 0)
        return MatOp::slotDimension(slot);
    return dim(0) + dim(1) + dim(2) + dim(3);
}

SlotInfo MatOpAppend::slotInfo(int slot) const {
    SlotInfo info = tableSlot(slot, inputs, inputCount, outputs, outputCount);
    if (slot == 0)
        info.dimension = slotDimension(0);
    return info;
}

std::wstring MatOpAppend::emitCode() {
    const int total = slotDimension(0);
    std::wstring expression = L"float" + std::to_wstring(total) + L"(";
    int written = 0;
    for (int input = 0; input < 4; ++input) {
        const int width = dim(input);
        if (width <= 0)
            continue;
        expression += in(input);
        written += width;
        if (written != total)
            expression += L", ";
    }
    return head() + expression + L")";
}

} // namespace QNL
