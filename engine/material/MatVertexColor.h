// The material-graph node "VertexColor". The vertex colour.
#pragma once

#include "engine/material/MatOp.h"

namespace QNL {

class MatVertexColor : public MatOp {
public:
    using MatOp::MatOp;
    static MatOp* create(MaterialSheme* owner, float x, float y);
    static std::wstring getTypeName() { return L"VertexColor"; }

    std::wstring typeName() const override { return getTypeName(); }
    int inSlotsCount() const override { return 0; }
    int outSlotsCount() const override { return 5; }
    int group() const override { return 1; }
    SlotInfo slotInfo(int slot) const override;
    std::wstring emitCode() override;

private:
    static constexpr const SlotInfo* inputs = nullptr;
    static constexpr int inputCount = 0;
    static const SlotInfo outputs[];
    static constexpr int outputCount = 5;
};

} // namespace QNL
