// The store platform. (The least that the script host needs: the statistic names and the
// reset of all statistics.)
#pragma once

#include <string>
#include <vector>

namespace QNL {

const std::vector<std::string>& getStatisticNames();

class StorePlatform {
public:
    static StorePlatform* getInstance();
    // Resets the statistics (and the achievements) and stores them at the next update.
    void resetAllStats(bool achievementsToo);
    // The store's language code.
    std::string getStoreLanguage() const { return "en"; }
    int resets = 0;
};

} // namespace QNL
