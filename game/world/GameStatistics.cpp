#include "game/world/GameStatistics.h"

namespace QNL {

namespace {

void splitSeries(const std::string& series, std::string& category, std::string& name) {
    const size_t colon = series.find(':');
    category = colon == std::string::npos ? "resources" : series.substr(0, colon);
    name = colon == std::string::npos ? series : series.substr(colon + 1);
}

} // namespace

namespace {
GameStatistics* theGameStatistics = nullptr;
}

GameStatistics* GameStatistics::getInstance() {
    if (!theGameStatistics)
        theGameStatistics = new GameStatistics();
    return theGameStatistics;
}

void GameStatistics::destroyInstance() {
    delete theGameStatistics;
    theGameStatistics = nullptr;
}

void GameStatistics::setSeries(uint32_t objectId, bool flow, const std::string& series, std::vector<float> values) {
    std::lock_guard<std::mutex> lock(mutex_);
    series_[flow ? 1 : 0][objectId][series] = std::move(values);
}

std::map<std::string, std::vector<float>> GameStatistics::request(uint32_t objectId, bool flow, int64_t from,
                                                                  int64_t to, const std::string& category,
                                                                  const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::map<std::string, std::vector<float>> out;
    for (const auto& [series, values] : series_[flow ? 1 : 0][objectId]) {
        std::string c, n;
        splitSeries(series, c, n);
        if (c != category || (!name.empty() && n != name))
            continue;
        std::vector<float> days;
        bool nonZero = false;
        for (int64_t d = from; d <= to; ++d) {
            const float v = d >= 0 && d < static_cast<int64_t>(values.size()) ? values[static_cast<size_t>(d)] : 0.f;
            nonZero = nonZero || v != 0.f;
            days.push_back(v);
        }
        if (nonZero)
            out[series] = days;
    }
    return out;
}

std::vector<std::string> GameStatistics::significantNames(uint32_t objectId, bool flow, const std::string& category) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [series, values] : series_[flow ? 1 : 0][objectId]) {
        std::string c, n;
        splitSeries(series, c, n);
        if (c != category)
            continue;
        for (float v : values)
            if (v != 0.f) {
                out.push_back(n);
                break;
            }
    }
    return out;
}

void GameStatistics::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    series_[0].clear();
    series_[1].clear();
}

} // namespace QNL
