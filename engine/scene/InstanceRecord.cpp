#include "engine/scene/InstanceRecord.h"

#include "engine/core/MathUtils.h"

#include <cstddef>

namespace QNL {

static_assert(offsetof(InstanceRecord, one) == 12 && offsetof(InstanceRecord, parameters) == 16 &&
                  offsetof(InstanceRecord, rows) == 24,
              "instance record layout");

InstanceRecord::InstanceRecord(const D3DXMATRIX& matrix, const D3DXVECTOR3& position,
                               const D3DXVECTOR4& parameterVector)
    : translation{position.x, position.y, position.z}, one(1.0f) {
    const float packed[4] = {parameterVector.x, parameterVector.y, parameterVector.z, parameterVector.w};
    floatToHalf4(parameters, packed);
    for (int row = 0; row < 3; ++row)
        floatToHalf4(rows[row], matrix.m[row]);
}

} // namespace QNL
