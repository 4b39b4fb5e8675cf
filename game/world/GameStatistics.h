// The statistics store. (The least that the building charts need: per-object series of
// daily values, amounts and production kept apart.)
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace QNL {

class GameStatistics {
public:
    static GameStatistics* getInstance();
    static void destroyInstance();
    // Series of one object, "category:resource" (no colon: category "resources"), values per
    // day from day 0.
    void setSeries(uint32_t objectId, bool flow, const std::string& series, std::vector<float> values);
    // The object's series of that category (and name when not empty) from day `from` to day
    // `to`, each with at least one non-zero value.
    std::map<std::string, std::vector<float>> request(uint32_t objectId, bool flow, int64_t from, int64_t to,
                                                      const std::string& category, const std::string& name);
    std::vector<std::string> significantNames(uint32_t objectId, bool flow, const std::string& category);
    void clear();

private:
    std::mutex mutex_;
    std::map<uint32_t, std::map<std::string, std::vector<float>>> series_[2];
};

} // namespace QNL
