// The material-graph node "NormalVector". The surface normal in the coordinate space of the option "Coord
// Space".
#pragma once

#include "engine/material/MatOpCoordSpace.h"
#include "engine/material/MatOpSlots.h"

namespace QNL {

class MatOpNormal : public MatOpSlots<MatOpNormal, MatOpGroup::View, MatOpCoordSpace> {
public:
    using MatOpSlots::MatOpSlots;
    static std::wstring getTypeName() { return L"NormalVector"; }
    static constexpr MatOpCoordSpaceText text{
        L"MatParams.Normal.xyz", L"MatParams.Normal.xyz/*mul(MatParams.Normal.xyz, local2view)*/",
        L"mul(MatParams.Normal.xyz, local2world)"};
    std::wstring emitCode() override { return emitSpaceCode(text); }
};

} // namespace QNL
