#include "Navigation/QuadTreeOptimized.h"

#include "Navigation/PathfindingA.h"
#include "Navigation/QuadTree.h"

#include <engine/core/Guarded.h>

#include <cmath>

namespace QNL {

// The buffer is never freed: it lives as long as the process.
OptimizedTreeArena::OptimizedTreeArena() : buffer_(new unsigned char[capacity]) {}

void* OptimizedTreeArena::take(size_t bytes) {
    if (!buffer_)
        return nullptr;
    void* at = buffer_ + cursor_;
    cursor_ += bytes;
    return at;
}

OptimizedTreeArena optimizedTreeArena;

QuadTreeOptimized** QuadTreeOptimized::childs() {
    QuadTreeOptimized** links = nullptr;
    guardedStep(QNL_HERE, "QuadTreeOptimized.childs", [&] {
        if (childSlots != 0)
            links = reinterpret_cast<QuadTreeOptimized**>(this + 1);
    });
    return links;
}

QuadTreeOptimized* const* QuadTreeOptimized::childs() const {
    QuadTreeOptimized* const* links = nullptr;
    guardedStep(QNL_HERE, "QuadTreeOptimized.childs", [&] {
        if (childSlots != 0)
            links = reinterpret_cast<QuadTreeOptimized* const*>(this + 1);
    });
    return links;
}

const QuadTreeOptimized* QuadTreeOptimized::getChild(int i) const {
    const QuadTreeOptimized* child = nullptr;
    guardedStep(QNL_HERE, "QuadTreeOptimized.getChild", [&] {
        if (QuadTreeOptimized* const* links = childs())
            child = links[i];
    });
    return child;
}

QuadTreeOptimized** QuadTreeOptimized::getCacheNeighbors() {
    QuadTreeOptimized** links = nullptr;
    guardedStep(QNL_HERE, "QuadTreeOptimized.getCacheNeighbors",
                [&] { links = reinterpret_cast<QuadTreeOptimized**>(this + 1) + childSlots; });
    return links;
}

QuadTreeOptimized* const* QuadTreeOptimized::getCacheNeighbors() const {
    QuadTreeOptimized* const* links = nullptr;
    guardedStep(QNL_HERE, "QuadTreeOptimized.getCacheNeighbors", [&] { links = neighborLinks(); });
    return links;
}

const QuadTreeOptimized* QuadTreeOptimized::findQuad(const D3DXVECTOR2& point) const {
    const QuadTreeOptimized* found = nullptr;
    guardedStep(QNL_HERE, "QuadTreeOptimized.findQuad", [&] {
        // Quadrants do not overlap: one child per level holds the point.
        const QuadTreeOptimized* record = this;
        while (record && record->rect.contains(point)) {
            if (record->childSlots == 0) {
                found = record;
                return;
            }
            const QuadTreeOptimized* next = nullptr;
            QuadTreeOptimized* const* links = reinterpret_cast<QuadTreeOptimized* const*>(record + 1);
            for (int i = 0; i < 4; ++i)
                if (links[i] && links[i]->rect.contains(point)) {
                    next = links[i];
                    break;
                }
            record = next;
        }
    });
    return found;
}

void QuadTreeOptimized::findQuads(const QuadRect& r, std::vector<const QuadTreeOptimized*>& out, uint32_t mask) const {
    guardedStep(QNL_HERE, "QuadTreeOptimized.findQuads", [&] {
        if (!rect.overlapsQuery(r))
            return;
        if (childSlots != 0) {
            QuadTreeOptimized* const* links = reinterpret_cast<QuadTreeOptimized* const*>(this + 1);
            for (int i = 0; i < 4; ++i)
                if (links[i])
                    links[i]->findQuads(r, out, mask);
            return;
        }
        if ((cellType & mask) != 0)
            out.push_back(this);
    });
}

const QuadTreeOptimized* QuadTreeOptimized::findQuadChecked(const D3DXVECTOR2& point) const {
    QNL_CHECK_BUILDING_STATE_AS(QuadTree::logSource);
    return findQuad(point);
}

void QuadTreeOptimized::findQuadsChecked(const QuadRect& r, std::vector<const QuadTreeOptimized*>& out,
                                         uint32_t mask) const {
    QNL_CHECK_BUILDING_STATE_AS(QuadTree::logSource);
    findQuads(r, out, mask);
}

bool boxIntersectsSegment(const D3DXVECTOR3& c, const D3DXVECTOR3& e, const D3DXVECTOR3& p0, const D3DXVECTOR3& p1) {
    const D3DXVECTOR3 m((p0.x + p1.x) * 0.5f, (p0.y + p1.y) * 0.5f, (p0.z + p1.z) * 0.5f);
    const D3DXVECTOR3 d(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z);
    const float h = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) * 0.5f;
    const D3DXVECTOR3 t(c.x - m.x, c.y - m.y, c.z - m.z);
    if (std::fabs(t.x) > std::fabs(d.x) * h + e.x)
        return false;
    if (std::fabs(t.y) > std::fabs(d.y) * h + e.y)
        return false;
    if (std::fabs(t.z) > std::fabs(d.z) * h + e.z)
        return false;
    if (std::fabs(t.y * d.z - t.z * d.y) > std::fabs(d.z) * e.y + e.z * std::fabs(d.y))
        return false;
    if (std::fabs(t.z * d.x - t.x * d.z) > std::fabs(d.z) * e.x + e.z * std::fabs(d.x))
        return false;
    if (std::fabs(t.x * d.y - t.y * d.x) > std::fabs(d.y) * e.x + e.y * std::fabs(d.x))
        return false;
    return true;
}

bool segmentOverlapsBox(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c, const D3DXVECTOR3& e) {
    const float mx = (a.x + b.x) * 0.5f - c.x, my = (a.y + b.y) * 0.5f - c.y, mz = (a.z + b.z) * 0.5f - c.z;
    const float dx = (b.x - a.x) * 0.5f, dy = (b.y - a.y) * 0.5f, dz = (b.z - a.z) * 0.5f;
    const float adx = std::fabs(dx), ady = std::fabs(dy), adz = std::fabs(dz);
    if (std::fabs(mx) > e.x + adx || std::fabs(my) > e.y + ady || std::fabs(mz) > e.z + adz)
        return false;
    if (std::fabs(my * dz - mz * dy) > e.y * adz + e.z * ady)
        return false;
    if (std::fabs(mz * dx - mx * dz) > e.x * adz + e.z * adx)
        return false;
    if (std::fabs(mx * dy - my * dx) > e.x * ady + e.y * adx)
        return false;
    return true;
}

} // namespace QNL
