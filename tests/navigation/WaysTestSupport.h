// Small map quad trees built by hand for the query, way and search tests: leaves split down to
// cells, cells cut out, islands flooded through the neighbour caches, then the flat tree.
#pragma once

#include "Navigation/MapQuadTree.h"
#include "Navigation/PathfindingA.h"
#include "Navigation/QuadTree.h"
#include "Navigation/QuadTreeOptimized.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace waystest {

using QNL::MapQuadTree;
using QNL::QuadRect;
using QNL::QuadTree;
using QNL::QuadTreeOptimized;

// The centre of cell (x, y).
inline D3DXVECTOR2 cell(int x, int y) {
    return D3DXVECTOR2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
}

// Splits the leaves on the way to the point until the leaf there is width wide.
inline QuadTree* refine(QuadTree* root, const D3DXVECTOR2& p, float width) {
    QuadTree* leaf = root->findQuad(p);
    while (leaf && leaf->rect.width() > width * 1.5f) {
        leaf->initChilds(width < 0.9f);
        leaf = leaf->findQuad(p);
    }
    return leaf;
}

// Cuts the leaf at the point out of the tree, and every parent left without children.
inline void cut(QuadTree* root, const D3DXVECTOR2& p) {
    QuadTree* node = root->findQuad(p);
    while (node && node != root) {
        QuadTree* parent = node->parent;
        for (QuadTree*& slot : parent->childs)
            if (slot == node) {
                node->~QuadTree();
                QuadTree::pool.release(node);
                slot = nullptr;
            }
        if (parent->haveChilds())
            return;
        node = parent;
    }
}

// Every leaf of the tree, depth first.
inline std::vector<QuadTree*> leaves(QuadTree* root) {
    std::vector<QuadTree*> out;
    root->findQuads(root->rect, out, 0xFFFFFFFFu);
    return out;
}

// Fills the neighbour caches, gives every connected group of leaves its own island id (from 1)
// and flattens the tree.
inline void finish(MapQuadTree& tree) {
    tree.root->cacheNeighbors(tree.root);
    std::vector<QuadTree*> all = leaves(tree.root);
    for (QuadTree* leaf : all)
        leaf->island = 0;
    uint16_t next = 0;
    for (QuadTree* first : all) {
        if (first->island != 0)
            continue;
        ++next;
        std::vector<QuadTree*> open{first};
        first->island = next;
        while (!open.empty()) {
            QuadTree* leaf = open.back();
            open.pop_back();
            for (QuadTree* n : leaf->neighbors)
                if (n->island == 0) {
                    n->island = next;
                    open.push_back(n);
                }
        }
    }
    tree.createQuadTreeOptimized(0.0f);
}

// A map quad tree over side x side cells, deleted after each test (one may exist at a time).
class WaysTreeTest : public ::testing::Test {
protected:
    void TearDown() override {
        QNL::g_pathfinderBuildingState = false;
        tree.reset();
    }

    // A fresh tree; with cells, every leaf split down to one cell.
    MapQuadTree& make(int side, bool cells) {
        tree.reset();
        tree = std::make_unique<MapQuadTree>(
            QuadRect(0.0f, 0.0f, static_cast<float>(side), static_cast<float>(side)));
        if (cells)
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    refine(tree->root, cell(x, y), 1.0f);
        return *tree;
    }
    void setType(int x, int y, uint8_t type) { tree->root->findQuad(cell(x, y))->cellType = type; }
    const QuadTreeOptimized* at(const D3DXVECTOR2& p) const { return tree->optimizedRoot->findQuad(p); }

    std::unique_ptr<MapQuadTree> tree;
};

} // namespace waystest
