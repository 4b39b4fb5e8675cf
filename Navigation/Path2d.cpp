#include "Navigation/Path2d.h"

#include <engine/core/Guarded.h>

#include <cmath>

namespace QNL {

void Path2d::clear() {
    guardedStep(QNL_HERE, "Path2d.clear", [&] {
        points.clear();
        length = 0.0f;
        lengthValid = false;
    });
}

float Path2d::sumPathLen() {
    guardedStep(QNL_HERE, "Path2d.getPathLen", [&] {
        length = 0.0f;
        for (size_t i = 1; i < points.size(); ++i) {
            const float dx = points[i].x - points[i - 1].x, dy = points[i].y - points[i - 1].y;
            length += std::sqrt(dx * dx + dy * dy);
        }
        lengthValid = true;
    });
    return length;
}

} // namespace QNL
