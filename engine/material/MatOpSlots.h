// A node class whose slots are constant tables: its slot counts, its group and its slots come
// from the class's public `inputs` and `outputs` tables (`SlotText` arrays; a class without one
// has no slots on that side). An output of width 0 in the table is as wide as the node's
// `resultDimension()`, by default its first input's; Derived may hide it with its own.
#pragma once

#include "engine/material/MatOpKind.h"

#include <type_traits>

namespace QNL {

template <class T, class = void> struct MatOpInputTable {
    static constexpr SlotTable get() { return {}; }
};
template <class T> struct MatOpInputTable<T, std::void_t<decltype(T::inputs)>> {
    static constexpr SlotTable get() { return T::inputs; }
};
template <class T, class = void> struct MatOpOutputTable {
    static constexpr SlotTable get() { return {}; }
};
template <class T> struct MatOpOutputTable<T, std::void_t<decltype(T::outputs)>> {
    static constexpr SlotTable get() { return T::outputs; }
};

template <class Derived, MatOpGroup Group, class Base = MatOp>
class MatOpSlots : public MatOpKind<Derived, Base> {
public:
    using MatOpKind<Derived, Base>::MatOpKind;

    int inSlotsCount() const override { return MatOpInputTable<Derived>::get().count(); }
    int outSlotsCount() const override { return MatOpOutputTable<Derived>::get().count(); }
    int group() const override { return static_cast<int>(Group); }

    SlotInfo slotInfo(int slot) const override {
        const SlotTable outputs = MatOpOutputTable<Derived>::get();
        SlotInfo info = MatOp::tableSlot(slot, MatOpInputTable<Derived>::get(), outputs);
        if (slot >= 0 && slot < outputs.count() && info.dimension == 0)
            info.dimension = static_cast<const Derived*>(this)->resultDimension();
        return info;
    }

    int resultDimension() const { return this->dim(0); }
};

} // namespace QNL
