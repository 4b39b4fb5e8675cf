// The material-graph node "Texture". Samples texture slot m_str ("texSlot<n>") with the linear sampler.
#pragma once

#include "engine/material/MatOpSlots.h"

namespace QNL {

class MatOpTexture : public MatOpSlots<MatOpTexture, MatOpGroup::PerPixel> {
public:
    using MatOpSlots::MatOpSlots;
    static std::wstring getTypeName() { return L"Texture"; }
    static constexpr SlotText inputs[] = {{0, L"uv", L""}, {0, L"offset", L""}, {1, L"lod", L""}};
    static constexpr SlotText outputs[] = {
        {4, L"color", L""}, {1, L"r", L"r"}, {1, L"g", L"g"}, {1, L"b", L"b"}, {1, L"a", L"a"}};
    std::wstring emitCode() override;
};

} // namespace QNL
