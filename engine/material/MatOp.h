// A node of a material scheme. Stand-in: the node keeps its owner, its place in the graph,
// its space text and the name of the class it stands for.
#pragma once

#include <string>

namespace QNL {

class MaterialSheme;

class MatOp {
public:
    MatOp(MaterialSheme* owner, const char* className) : owner(owner), className(className) {}
    virtual ~MatOp() = default;
    MatOp(const MatOp&) = delete;
    MatOp& operator=(const MatOp&) = delete;

    MaterialSheme* owner;
    const char* className;
    float x = 0.0f;
    float y = 0.0f;
    std::wstring space;
};

} // namespace QNL
