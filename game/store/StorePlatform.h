// The store-platform interface. (The least that the shell and the script host need: the
// statistic names, the reset of all statistics, the language and the between-frames pump.)
#pragma once

#include <string>
#include <vector>

namespace QNL {

const std::vector<std::string>& getStatisticNames();

class StorePlatform {
public:
    // The platform of this build (the Steam implementation), made on first use.
    static StorePlatform* getInstance();
    virtual ~StorePlatform() = default;

    // Resets the statistics (and the achievements) and stores them at the next update.
    void resetAllStats(bool achievementsToo);
    // The store's language code.
    std::string getStoreLanguage() const { return "en"; }
    // True when the store's client library started.
    bool isInitialized() const { return initialized_; }
    // Between frames: runs the store's callbacks.
    virtual void interframeUpdate() {}

    int resets = 0;

protected:
    bool initialized_ = false;
};

} // namespace QNL
