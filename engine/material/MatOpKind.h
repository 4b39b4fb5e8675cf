// What every node class shares: its factory (`create`, the `MatOpFactory` of the registry) and
// its type name, both from the class's static getTypeName.
#pragma once

#include "engine/material/MatOp.h"

#include <string>

namespace QNL {

template <class Derived, class Base = MatOp> class MatOpKind : public Base {
public:
    using Base::Base;

    // A new node of Derived at (x, y) of the editor's canvas.
    static MatOp* create(MaterialSheme* owner, float x, float y) {
        Derived* node = new Derived(owner);
        node->m_x = x;
        node->m_y = y;
        return node;
    }

    std::wstring typeName() const override { return Derived::getTypeName(); }
};

} // namespace QNL
