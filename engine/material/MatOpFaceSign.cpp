#include "engine/material/MatOpFaceSign.h"

#include "engine/material/MaterialSheme.h"

namespace QNL {

const SlotInfo MatOpFaceSign::outputs[] = {{1, L"sign", L""}};

SlotInfo MatOpFaceSign::slotInfo(int slot) const {
    return tableSlot(slot, inputs, inputCount, outputs, outputCount);
}

std::wstring MatOpFaceSign::emitCode() {
    return head() + L"(bIsFrontFace ? 1 : -1)";
}

} // namespace QNL
