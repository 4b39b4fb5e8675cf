// The material-graph node "Append". Joins the connected inputs into one vector whose width is the sum of
// theirs.
#pragma once

#include "engine/material/MatOpSlots.h"

namespace QNL {

class MatOpAppend : public MatOpSlots<MatOpAppend, MatOpGroup::Math> {
public:
    using MatOpSlots::MatOpSlots;
    static std::wstring getTypeName() { return L"Append"; }
    static constexpr SlotText inputs[] = {
        {0, L"val1", L""}, {0, L"val2", L""}, {0, L"val3", L""}, {0, L"val4", L""}};
    static constexpr SlotText outputs[] = {{0, L"resut", L""}};
    std::wstring emitCode() override;
    int resultDimension() const;
};

} // namespace QNL
