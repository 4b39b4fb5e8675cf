// The material-graph node "ViewVector". The view vector in the coordinate space of the option "Coord Space".
#pragma once

#include "engine/material/MatOpCoordSpace.h"
#include "engine/material/MatOpSlots.h"

namespace QNL {

class MatOpView : public MatOpSlots<MatOpView, MatOpGroup::View, MatOpCoordSpace> {
public:
    using MatOpSlots::MatOpSlots;
    static std::wstring getTypeName() { return L"ViewVector"; }
    static constexpr MatOpCoordSpaceText text{L"mul(View.xyz, transpose(local2view))", L"View",
                                              L"View.xyz/*mul(View.xyz, (float3x3)g_mViewInv)*/"};
    std::wstring emitCode() override { return emitSpaceCode(text); }
};

} // namespace QNL
