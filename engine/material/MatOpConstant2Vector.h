// The material-graph node "Constant2". A float2 constant, val0 and val1.
#pragma once

#include "engine/material/MatOpConstantVector.h"

namespace QNL {

class MatOpConstant2Vector : public MatOpConstantVector<MatOpConstant2Vector, 2> {
public:
    using MatOpConstantVector::MatOpConstantVector;
    static std::wstring getTypeName() { return L"Constant2"; }
};

} // namespace QNL
