#include "game/ui/WindowLoading.h"

#include "game/config/GameConfig.h"
#include "game/config/LanguageManager.h"

#include <engine/core/Guarded.h>
#include <engine/core/StringUtils.h>

#include <CEGUI/CEGUI.h>

#include <cstdlib>
#include <string>
#include <engine/core/RandomStream.h>

namespace QNL {

WindowLoading::WindowLoading() : WindowGame("GUI/layouts/LoadingBG.layout", "main") {}

float WindowLoading::progressValue(uint32_t progress, uint32_t count) {
    return static_cast<float>(progress) / static_cast<float>(count == 0 ? 1 : count);
}

void WindowLoading::onUpdate() {
    guardedStep(QNL_HERE, "WindowLoading.onUpdate", [this] {
        auto* bar = dynamic_cast<CEGUI::ProgressBar*>(get("ProgressBarLevelLoad"));
        if (!bar || !bar->isVisible())
            return;
        bar->setProgress(progressValue(loadProgress.load(), loadCount.load()));
    });
}

void WindowLoading::resetProgress() {
    loadProgress.exchange(0);
    loadCount.store(1);
}

void WindowLoading::showTip() {
    const Tip tip = GameConfig::getInstance()->getRandomTip();
    if (CEGUI::Window* image = get("tipImage"))
        image->setProperty("Image", tip.icon);
    if (CEGUI::Window* text = get("tipText"))
        text->setText(toGuiString(LanguageManager::getInstance()->localize(utf8ToWide(tip.text))));
}

void WindowLoading::newLoadingScreen() {
    backgroundNumber = randomNumber() % 5 + 1;
    showTip();
}

std::wstring WindowLoading::getBackgroundPath() const {
    return L"textures/loadingBG/bg" + std::to_wstring(backgroundNumber) + L".dds";
}

} // namespace QNL
