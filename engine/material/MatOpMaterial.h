// The material-graph node "Material". The scheme's output node: its inputs are the material parameters; it
// writes no code of its own.
#pragma once

#include "engine/material/MatOpSlots.h"

namespace QNL {

class MatOpMaterial : public MatOpSlots<MatOpMaterial, MatOpGroup::Output> {
public:
    using MatOpSlots::MatOpSlots;
    static std::wstring getTypeName() { return L"Material"; }
    static constexpr SlotText inputs[] = {{4, L"Diffuse", L""},   {4, L"Normal", L""}, {4, L"Specular", L""},
                                          {4, L"SpecPower", L""}, {4, L"Glow", L""},   {1, L"Alpha", L""},
                                          {4, L"VertPos", L""}};
    std::wstring emitCode() override;
};

} // namespace QNL
