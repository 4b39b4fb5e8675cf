// The material-graph node "Constant3". A float3 constant, val0 to val2.
#pragma once

#include "engine/material/MatOpConstantVector.h"

namespace QNL {

class MatOpConstant3Vector : public MatOpConstantVector<MatOpConstant3Vector, 3> {
public:
    using MatOpConstantVector::MatOpConstantVector;
    static std::wstring getTypeName() { return L"Constant3"; }
};

} // namespace QNL
