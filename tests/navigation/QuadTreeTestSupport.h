// Small hand-built quad trees for the node tests: a heap root that each test deletes, the
// pool's count taken as a delta, and walks that list the leaves.
#pragma once

#include "Navigation/NavigationErrorInfo.h"
#include "Navigation/QuadTree.h"

#include <gtest/gtest.h>

#include <vector>

namespace quadtreetest {

inline void collectLeaves(QNL::QuadTree* node, std::vector<QNL::QuadTree*>& out) {
    if (!node->haveChilds()) {
        out.push_back(node);
        return;
    }
    for (QNL::QuadTree* child : node->childs)
        if (child)
            collectLeaves(child, out);
}

inline std::vector<QNL::QuadTree*> leavesOf(QNL::QuadTree* node) {
    std::vector<QNL::QuadTree*> out;
    collectLeaves(node, out);
    return out;
}

inline int countNodes(const QNL::QuadTree* node) {
    int count = 1;
    for (const QNL::QuadTree* child : node->childs)
        if (child)
            count += countNodes(child);
    return count;
}

// The leaf holding the cell point (x + 0.1, y + 0.1).
inline QNL::QuadTree* cellLeaf(QNL::QuadTree* root, float x, float y) {
    return root->findQuad(D3DXVECTOR2(x + 0.1f, y + 0.1f));
}

inline bool sameRect(const QNL::QuadRect& a, const QNL::QuadRect& b) {
    return a.minX == b.minX && a.minY == b.minY && a.maxX == b.maxX && a.maxY == b.maxY;
}

// Splits every leaf down to the given width (ordinary splits stop at 1, fine ones at 0.5).
inline void splitDownTo(QNL::QuadTree* node, float width) {
    if (node->rect.width() <= width)
        return;
    if (!node->haveChilds() && !node->initChilds(width < 1.0f))
        return;
    for (QNL::QuadTree* child : node->childs)
        if (child)
            splitDownTo(child, width);
}

// A root leaf of ground over (0, 0)-(side, side); the node pool must be back where it was
// when the test deletes the root, and the diagnostic record starts empty.
class QuadTreeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        QNL::navigationErrorInfo = QNL::NavigationErrorInfo{};
        poolBefore = QNL::QuadTree::pool.inUse();
    }
    void TearDown() override {
        delete root;
        root = nullptr;
        EXPECT_EQ(QNL::QuadTree::pool.inUse(), poolBefore) << "cells still in use after the root went";
        QNL::navigationErrorInfo = QNL::NavigationErrorInfo{};
    }
    QNL::QuadTree* makeRoot(float side) {
        root = new QNL::QuadTree(nullptr, QNL::QuadRect(0.0f, 0.0f, side, side), 1, 0);
        return root;
    }
    int32_t poolDelta() const { return QNL::QuadTree::pool.inUse() - poolBefore; }

    QNL::QuadTree* root = nullptr;
    int32_t poolBefore = 0;
};

} // namespace quadtreetest
