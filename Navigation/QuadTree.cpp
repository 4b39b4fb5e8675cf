#include "Navigation/QuadTree.h"

namespace QNL {

namespace {
uint32_t quadTreeBlockSize() {
    return 16777216;
}
} // namespace

FixedObjectPool<NoPoolLock> QuadTree::pool(sizeof(QuadTree), quadTreeBlockSize);

QuadTree::~QuadTree() {
    for (QuadTree* child : children)
        delete child;
}

void QuadTree::split() {
    if (!isLeaf() || size < 2)
        return;
    const int32_t half = size / 2;
    children[0] = new QuadTree(x, y, half);
    children[1] = new QuadTree(x + half, y, half);
    children[2] = new QuadTree(x, y + half, half);
    children[3] = new QuadTree(x + half, y + half, half);
}

} // namespace QNL
