#include "Navigation/NavigationErrorInfo.h"

#include "Navigation/QuadTree.h"

namespace QNL {

NavigationErrorInfo navigationErrorInfo;

void recordNavigationError(uint32_t bit, const QuadTree* node) {
    NavigationErrorInfo& info = navigationErrorInfo;
    info.errorBits |= bit;
    info.errorRect = node->rect;
    info.errorStatus = info.updateStatus;
    for (int i = 0; i < 4; ++i)
        info.errorUpdateRects[i] = info.updateRects[i];
    info.errorNeighborCount = static_cast<int32_t>(node->neighbors.size());
}

namespace {

void writeRect(std::ostream& out, const char* label, const QuadRect& r) {
    out << label << ' ' << r.minX << ", " << r.minY << " | " << r.maxX << ", " << r.maxY << '\n';
}

void writeRects(std::ostream& out, const QuadRect (&rects)[4]) {
    writeRect(out, "update rect strong l:", rects[NavigationErrorInfo::rectStrongL]);
    writeRect(out, "update rect strong:", rects[NavigationErrorInfo::rectStrong]);
    writeRect(out, "update rect smooth:", rects[NavigationErrorInfo::rectSmooth]);
    writeRect(out, "update rect restore:", rects[NavigationErrorInfo::rectRestore]);
}

} // namespace

void writeNavigationErrorInfo(std::ostream& out) {
    const NavigationErrorInfo& info = navigationErrorInfo;
    out << "NAVIGATION INFO:\n";
    out << "p update status: " << info.updateStatus << '\n';
    out << "p clear isl status: " << (info.clearIslandsStatus ? 1 : 0) << '\n';
    out << "last island: " << info.lastIsland << '\n';
    writeRects(out, info.updateRects);
    out << "NAVIGATION ERROR INFO:\n";
    out << "p error: " << info.errorBits << '\n';
    out << "p update status: " << info.errorStatus << '\n';
    writeRects(out, info.errorUpdateRects);
    writeRect(out, "update rect error:", info.errorRect);
    out << "update n count error: " << info.errorNeighborCount << '\n';
}

} // namespace QNL
