// The loading screen ("GUI/layouts/LoadingBG.layout", layer "main"): a progress bar that
// follows the level load or creation and a random tip with its icon. The level thread adds
// progress through the atomic counter; the main thread shows it once a frame (onUpdate).
#pragma once

#include "game/ui/WindowGame.h"

#include <atomic>
#include <cstdint>

namespace QNL {

class WindowLoading : public WindowGame {
public:
    WindowLoading();

    void onUpdate() override;

    // Level thread: progress 0 of 1.
    void resetProgress();
    // Level thread: the number of units the load will add; written before units are added.
    void setLoadCount(uint32_t count) { loadCount.store(count); }
    // Level thread: atomically adds units done.
    void addProgress(uint32_t units) { loadProgress.fetch_add(units); }
    uint32_t getLoadCount() const { return loadCount.load(); }
    uint32_t getLoadProgress() const { return loadProgress.load(); }
    // The bar's value for the counts: progress / count, a count of 0 read as 1.
    static float progressValue(uint32_t progress, uint32_t count);

    // A random tip of the tip table: its icon into "tipImage", its text into "tipText".
    void showTip();
    // A new random background number (1 to 5) for the frame to draw, then a new tip.
    void newLoadingScreen();
    // The background the frame draws: "textures/loadingBG/bg" + number + ".dds".
    int getBackgroundNumber() const { return backgroundNumber; }
    std::wstring getBackgroundPath() const;

protected:
    // A plain window: its activation is no titled window's (no game event, no title colour).
    bool onWindowActivated(const CEGUI::EventArgs&) override { return false; }
    bool onWindowDeactivated(const CEGUI::EventArgs&) override { return false; }

private:
    // Written by the level thread before it adds units; a frame may read an older one.
    std::atomic<uint32_t> loadCount{1};
    std::atomic<uint32_t> loadProgress{0};
    int backgroundNumber = 1;
};

} // namespace QNL
