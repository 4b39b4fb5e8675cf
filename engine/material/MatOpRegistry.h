// The node types of material schemes by name: every type enters itself before the program's
// entry point; the scheme loader then makes nodes by name.
#pragma once

#include "engine/material/MatOp.h"

#include <cstddef>
#include <string>
#include <vector>

namespace QNL {

// A node creator: a new node of one class for its owning scheme at (x, y), owned by the caller.
using MatOpCreator = MatOpFactory;

// The process-wide table from type name to creator, in registration order. Made empty by the
// first registration or lookup and never freed; written only before the entry point, so
// lookups take no lock.
class MatOpRegistry {
public:
    struct Entry {
        std::wstring name;
        MatOpCreator creator;
    };

    // Appends a copy of the name with the creator; a name already present is not looked for.
    static void Register(const std::wstring& name, MatOpCreator creator);
    // The node made by the first entry whose name equals name code unit by code unit, or
    // null. A creator's failure reaches the caller.
    static MatOp* Create(const std::wstring& name, MaterialSheme* owner, float x, float y);
    static const std::vector<Entry>& entries();
};

// Appends an entry; an existing entry of the same name is not looked for.
void registerMatOp(const std::wstring& name, MatOpFactory factory);
// A new node of the first type registered under exactly this name, or null.
MatOp* createMatOp(const std::wstring& name, MaterialSheme* owner, float x, float y);
// The registered names in registration order.
size_t registeredMatOpCount();
const std::wstring& registeredMatOpName(size_t index);

} // namespace QNL
