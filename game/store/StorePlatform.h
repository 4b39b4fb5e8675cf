// The store interface: statistics and achievements, the default language, the per-frame
// store of statistics and the between-frames pump. `Steam` is the one implementation.
#pragma once

#include <cstdint>
#include <string>

namespace QNL {

class StorePlatform {
public:
    // The platform of this build (the `Steam` object), made on first use.
    static StorePlatform* getInstance();

    // The default of the user setting "Lang".
    virtual std::string getLanguage() = 0;
    virtual bool isInitialized() = 0;
    // Per frame, from the frame job "Store:update": the delayed store of statistics.
    virtual void update(int64_t elapsedMs) = 0;
    // Between frames on the main thread: delivers the store's callbacks and call results.
    virtual void interframeUpdate() = 0;
    virtual void setAchievement(std::string name) = 0;
    virtual void setStat(std::string name, int32_t value, bool storeNow) = 0;
    // Statistics and achievements.
    virtual void resetAllStats() = 0;
    virtual bool supportsMods() = 0;

protected:
    ~StorePlatform() = default;
};

} // namespace QNL
