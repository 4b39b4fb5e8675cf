// The mouse-button help frames on the layer "instruction", the speech bubbles on the layer
// "icons" and the first-person bar's aim icon.
#include "game/ui/WindowManager.h"

#include "game/config/LanguageManager.h"

#include <engine/core/StringUtils.h>
#include <engine/gui/GUIManager.h>

#include <CEGUI/Font.h>
#include <CEGUI/FontManager.h>
#include <CEGUI/PropertyHelper.h>
#include <CEGUI/String.h>
#include <CEGUI/System.h>
#include <CEGUI/Window.h>
#include <CEGUI/WindowManager.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace QNL {

namespace {

constexpr float frameGap = 5.0f;
// The key label's font; the key picture's face, where the label lies, is its middle 20 of 32
// pixels, and the label keeps 2 pixels of it free at each side.
constexpr const char* keyLabelFont = "DejaVuSans-Bold-12";
constexpr float keyFaceShare = 20.0f / 32.0f;
constexpr float keyLabelMargin = 2 * 2.0f;

bool chineseText() {
    return LanguageManager::getInstance()->locale == "zh-CN";
}

// The translation as the GUI's text, letters beyond ASCII kept.
CEGUI::String translated(const std::string& key) {
    return toGuiString(LanguageManager::getInstance()->localize(utf8ToWide(key)));
}

CEGUI::Window* guiLayer(const char* name) {
    if (!CEGUI::System::getSingletonPtr() || !GUI::Manager::getInstance()->getRootWindow())
        return nullptr;
    return GUI::Manager::getInstance()->getLayer(name);
}

} // namespace

void WindowManager::createFrames(std::vector<CEGUI::Window*>& frames, unsigned count, bool big) {
    CEGUI::Window* layer = guiLayer("instruction");
    if (!layer)
        return;
    while (frames.size() < count) {
        CEGUI::Window* frame = CEGUI::WindowManager::getSingleton().createWindow(
            big ? "GameSkin1/FrameBigButtonHelp" : "GameSkin1/FrameButtonHelp", "");
        // The Chinese font only where it is installed: an unknown font name would throw.
        if (chineseText() && CEGUI::FontManager::getSingleton().isDefined("simhei-10"))
            frame->setFont("simhei-10");
        frame->setMousePassThroughEnabled(true);
        frame->setMouseInputPropagationEnabled(true);
        layer->addChild(frame);
        frames.push_back(frame);
    }
    const float layerHeight = layer->getPixelSize().d_height;
    const float layerWidth = layer->getPixelSize().d_width;
    for (size_t i = 0; i < frames.size(); ++i) {
        CEGUI::Window* frame = frames[i];
        if (i >= count) {
            frame->hide();
            continue;
        }
        frame->show();
        const float w = frame->getPixelSize().d_width;
        const float h = frame->getPixelSize().d_height;
        const float index = static_cast<float>(i);
        float x = 0.0f;
        float y = 0.0f;
        if (big) {
            x = layerWidth / 2.0f - w / 2.0f;
            y = layerHeight / 2.0f + index * frameGap + index * h;
        } else {
            const float n = static_cast<float>(count);
            y = layerHeight / 2.0f - (n * h + (n - 1.0f) * frameGap) / 2.0f + index * frameGap + index * h;
        }
        frame->setArea(CEGUI::UDim(0.0f, x), CEGUI::UDim(0.0f, y), CEGUI::UDim(0.0f, w), CEGUI::UDim(0.0f, h));
    }
}

void WindowManager::fillFrame(const std::vector<CEGUI::Window*>& frames, unsigned index, const std::string& leftKey,
                              const std::string& imageName, const std::string& rightKey) {
    if (index >= frames.size())
        return;
    CEGUI::Window* frame = frames[index];
    const CEGUI::String label = translated(leftKey);
    frame->setProperty("ImageLeft", imageName);
    frame->setProperty("UsedLeft", CEGUI::String("[font='") + keyLabelFont + "']" + label);
    // A label wider than the key picture stretches the picture until its face holds the label;
    // the other keys keep the picture's width.
    float keyWidth = CEGUI::PropertyHelper<float>::fromString(frame->getPropertyDefault("KeyWidth"));
    if (CEGUI::FontManager::getSingleton().isDefined(keyLabelFont)) {
        const float extent = CEGUI::FontManager::getSingleton().get(keyLabelFont).getTextExtent(label);
        if (extent > keyWidth)
            keyWidth = std::ceil((extent + keyLabelMargin) / keyFaceShare);
    }
    frame->setProperty("KeyWidth", CEGUI::PropertyHelper<float>::toString(keyWidth));
    frame->setProperty("UsedRigth",
                       CEGUI::String(chineseText() ? "" : "[font='DejaVuSans-Bold']") + translated(rightKey));
}

void WindowManager::createHelpFrame(unsigned count) {
    createFrames(helpFrames, count, false);
    keepBuildingInfoClear();
}

void WindowManager::setHelpFrame(unsigned index, const std::string& leftKey, const std::string& imageName,
                                 const std::string& rightKey) {
    fillFrame(helpFrames, index, leftKey, imageName, rightKey);
}

void WindowManager::createBigHelpFrame(unsigned count) {
    createFrames(bigHelpFrames, count, true);
}

void WindowManager::setBigHelpFrame(unsigned index, const std::string& leftKey, const std::string& imageName,
                                    const std::string& rightKey) {
    fillFrame(bigHelpFrames, index, leftKey, imageName, rightKey);
}

void WindowManager::showToolHelp(const std::vector<std::array<std::string, 3>>& lines) {
    if (lines == shownToolHelp_ && (lines.empty() || helpFrames.size() >= lines.size()))
        return;
    shownToolHelp_ = lines;
    createHelpFrame(static_cast<unsigned>(lines.size()));
    for (size_t i = 0; i < lines.size(); ++i)
        setHelpFrame(static_cast<unsigned>(i), lines[i][2], lines[i][1], lines[i][0]);
}

void WindowManager::destroyHelpFrames() {
    const bool alive = guiLayer("instruction") != nullptr;
    for (std::vector<CEGUI::Window*>* frames : {&helpFrames, &bigHelpFrames}) {
        if (alive)
            for (CEGUI::Window* frame : *frames)
                CEGUI::WindowManager::getSingleton().destroyWindow(frame);
        frames->clear();
    }
    shownToolHelp_.clear();
}

} // namespace QNL
