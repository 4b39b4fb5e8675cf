// The material-graph node "TexCoord". Both texture coordinate pairs, optionally offset.
#pragma once

#include "engine/material/MatOpSlots.h"

namespace QNL {

class MatOpTexCoord : public MatOpSlots<MatOpTexCoord, MatOpGroup::PerPixel> {
public:
    using MatOpSlots::MatOpSlots;
    static std::wstring getTypeName() { return L"TexCoord"; }
    static constexpr SlotText inputs[] = {{2, L"offset", L""}};
    static constexpr SlotText outputs[] = {{4, L"v4", L""}, {2, L"uv1", L"xy"}, {2, L"uv2", L"zw"}};
    std::wstring emitCode() override;
};

} // namespace QNL
