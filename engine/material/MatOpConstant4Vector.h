// The material-graph node "Constant4". A float4 constant, val0 to val3.
#pragma once

#include "engine/material/MatOpConstantVector.h"

namespace QNL {

class MatOpConstant4Vector : public MatOpConstantVector<MatOpConstant4Vector, 4> {
public:
    using MatOpConstantVector::MatOpConstantVector;
    static std::wstring getTypeName() { return L"Constant4"; }
};

} // namespace QNL
