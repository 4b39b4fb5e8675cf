#include "game/terrain/NavigationSettingsReader.h"

#include <engine/core/CheckedCast.h>
#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>

#include <pugixml.hpp>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace QNL {

namespace {

// A value that is not UTF-8 text stops as a malformed value does, with a line naming its key.
std::wstring childText(const pugi::xml_node& root, const char* key) {
    try {
        return utf8ToWide(root.child(key).text().get());
    } catch (const std::range_error&) {
        QLOG_STOP << "Error! navigation setting [" << key << "] is not UTF-8 text";
    }
    return std::wstring();
}

bool flag(const pugi::xml_node& root, const char* key) {
    return CheckedCastW<int>(childText(root, key)) == 1;
}

uint32_t count(const pugi::xml_node& root, const char* key) {
    return CheckedCastW<unsigned>(childText(root, key));
}

// "nan" and "inf" convert, but no setting means anything with them: they stop as a malformed
// value does, with a line naming the key.
float value(const pugi::xml_node& root, const char* key) {
    const float number = CheckedCastW<float>(childText(root, key));
    if (!std::isfinite(number))
        QLOG_STOP << "Error! navigation setting [" << key << "] is not a finite number";
    return number;
}

} // namespace

bool readNavigationSettings(const FileData& file, const std::string& shownPath, NavigationSettings& s) {
    pugi::xml_document document;
    if (file.size == 0 || !document.load_buffer(file.data.get(), file.size)) {
        QLOG(2) << "navigation settings load from file [" << shownPath << ", length=" << file.size << "] FAILED!";
        return false;
    }
    const pugi::xml_node root = document.child("navigation");
    if (!root) {
        QLOG(2) << "navigation not found in file [" << shownPath << "]. Load FAILED!";
        return false;
    }
    s.obstacleAvoidanceFlag = flag(root, "obstacleAvoidanceFlag");
    s.obstacleStaticUpdateTimer = count(root, "obstacleStaticUpdateTimer");
    s.obstacleStaticFindRadius = value(root, "obstacleStaticFindRadius");
    s.obstacleStaticMax = count(root, "obstacleStaticMax");
    s.obstacleDynamicFindRadius = value(root, "obstacleDynamicFindRadius");
    s.obstacleDynamicMax = count(root, "obstacleDynamicMax");
    s.avoidCloseDynamicObstacle = flag(root, "avoidCloseDynamicObstacle");
    s.avoidCloseStaticObstacle = flag(root, "avoidCloseStaticObstacle");
    s.separationDistance = value(root, "separationDistance");
    s.pathRadius = value(root, "pathRadius");
    s.pathPredictLen = value(root, "pathPredictLen");
    s.forceMax = value(root, "forceMax");
    s.smoothDirToPathScale = value(root, "smoothDirToPathScale");
    s.arrivalRadiusMin = value(root, "arrivalRadiusMin");
    s.arrivalRadiusMax = value(root, "arrivalRadiusMax");
    s.arrivalTimeMin = value(root, "arrivalTimeMin");
    s.arrivalTimeMax = value(root, "arrivalTimeMax");
    s.wayPointFinishDistance = value(root, "wayPointFinishDistance");
    s.wayEndPointFinishDistance = value(root, "wayEndPointFinishDistance");
    s.seekForce = value(root, "seekForce");
    s.followPathForce = value(root, "followPathForce");
    s.avoidanceForce = value(root, "avoidanceForce");
    s.pathUpdateTimeout = value(root, "pathUpdateTimeout");
    s.islandSquareMin = value(root, "islandSquareMin");
    return true;
}

} // namespace QNL
