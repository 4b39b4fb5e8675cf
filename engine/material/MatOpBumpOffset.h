// The material-graph node "BumpOffset". Parallax offset of texture coordinates along the view vector; needs
// local2view (USE_TEXTURES).
#pragma once

#include "engine/material/MatOpSlots.h"

namespace QNL {

class MatOpBumpOffset : public MatOpSlots<MatOpBumpOffset, MatOpGroup::View> {
public:
    using MatOpSlots::MatOpSlots;
    static std::wstring getTypeName() { return L"BumpOffset"; }
    static constexpr SlotText inputs[] = {{2, L"uv", L""}, {1, L"strength", L""}};
    static constexpr SlotText outputs[] = {{2, L"uv", L"xy"}};
    std::wstring emitCode() override;
};

} // namespace QNL
