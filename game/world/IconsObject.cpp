#include "game/world/IconsObject.h"

#include "game/actions/ActionManager.h"
#include "game/app/Brackenmoor.h"
#include "game/script/ShareToScripts.h"
#include "game/ui/WindowFunctions.h"
#include "game/world/Game.h"

#include <engine/core/Log.h>
#include <engine/gui/GUIManager.h>
#include <engine/render/RenderView.h>
#include <engine/scene/Camera.h>

#include <CEGUI/CEGUI.h>

#include <cmath>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace QNL {

std::atomic<int64_t> IconsObject::liveCount{0};

namespace {

// Alphas below this hide the icons.
constexpr float alphaEpsilon = 1.1920929e-7f;

} // namespace

IconsObject::IconsObject(ObjectUID ownerId, const IconSet& iconSet)
    : owner(ownerId), icons(iconSet.count), set(&iconSet) {
    liveCount.fetch_add(1);
}

IconsObject::~IconsObject() {
    if (CEGUI::WindowManager::getSingletonPtr())
        for (Icon& icon : icons)
            if (icon.window)
                CEGUI::WindowManager::getSingleton().destroyWindow(icon.window);
    liveCount.fetch_sub(1);
}

void IconsObject::checkIndex(uint32_t index, const char* operation) const {
    if (index >= set->count)
        QLOG_STOP << "Error! IconsObject [" << operation << "]: bad index " << index << " of " << set->count;
}

bool IconsObject::admitsScriptIndex(uint32_t index, const char* operation) const {
    if (index < set->count)
        return true;
    QLOG(3) << "Error! IconsObject [" << operation << "]: bad index " << index << " of " << set->count;
    return false;
}

bool IconsObject::showIcon(uint32_t index, bool shown) {
    if (!admitsScriptIndex(index, "show icon"))
        return false;
    icons[index].shown = shown;
    return shown;
}

bool IconsObject::isIconShown(uint32_t index) const {
    if (!admitsScriptIndex(index, "is show"))
        return false;
    return icons[index].shown;
}

bool IconsObject::isMouseOverShownIcon() const {
    for (const Icon& icon : icons)
        if (icon.shown && icon.window && icon.window->isMouseContainedInArea())
            return true;
    return false;
}

void IconsObject::setIconTooltip(uint32_t index, const std::string& text) {
    if (!admitsScriptIndex(index, "set icon tooltip"))
        return;
    // May come from a worker while the main thread draws the GUI: the window takes the text
    // at the main thread's next update.
    std::lock_guard<std::mutex> lock(tooltipsMutex);
    icons[index].tooltip = text;
    icons[index].tooltipPending = true;
    tooltipsPending.store(true);
}

void IconsObject::applyTooltips() {
    // Most frames have nothing new: a plain load spares the exchange.
    if (!tooltipsPending.load(std::memory_order_relaxed) || !tooltipsPending.exchange(false))
        return;
    std::vector<std::pair<CEGUI::Window*, std::string>> changed;
    {
        std::lock_guard<std::mutex> lock(tooltipsMutex);
        for (Icon& icon : icons) {
            if (!icon.tooltipPending)
                continue;
            icon.tooltipPending = false;
            // A window made later takes the text when it is made.
            if (icon.window)
                changed.emplace_back(icon.window, icon.tooltip);
        }
    }
    for (const auto& [window, text] : changed)
        window->setTooltipText(localize(text));
}

std::string IconsObject::tooltipOf(uint32_t index) const {
    std::lock_guard<std::mutex> lock(tooltipsMutex);
    return icons[index].tooltip;
}

CEGUI::Window* IconsObject::createIcon(uint32_t index, const std::string& tooltip) {
    checkIndex(index, "create icon");
    CEGUI::Window* layer = GUI::Manager::getInstance()->getLayer("icons");
    if (!layer)
        return nullptr;
    CEGUI::Window* window = CEGUI::WindowManager::getSingleton().createWindow("Generic/Image", "");
    layer->addChild(window);
    window->setMouseInputPropagationEnabled(true);
    window->setSize(CEGUI::USize(CEGUI::UDim(0.0f, set->size), CEGUI::UDim(0.0f, set->size)));
    window->subscribeEvent(CEGUI::Window::EventMouseButtonDown,
                           CEGUI::Event::Subscriber(&IconsObject::onClick, this));
    window->setClippedByParent(false);
    window->setProperty("Image", set->getIconDesc(index).image);
    window->setTooltipText(localize(tooltip.empty() ? set->getIconDesc(index).text : tooltip));
    return window;
}

bool IconsObject::onClick(const CEGUI::EventArgs& args) {
    const auto& mouse = static_cast<const CEGUI::MouseEventArgs&>(args);
    const Action* tool = Game::instance().getActionManager().getAction();
    if (mouse.button == CEGUI::LeftButton && tool && tool->type == 0) {
        Game::instance().selectObject(owner);
        return true;
    }
    return onNonGuiMouseDown(args);
}

void IconsObject::hideAll() {
    for (Icon& icon : icons)
        if (icon.window)
            icon.window->setVisible(false);
}

void IconsObject::update(float nearDistance, float farDistance, int mode, const D3DXVECTOR3& anchor, float lift) {
    const Camera* camera = renderView ? renderView->getCamera() : nullptr;
    if (!camera) {
        applyTooltips();
        hideAll();
        return;
    }
    update(nearDistance, farDistance, mode, anchor, lift, *camera);
}

void IconsObject::update(float nearDistance, float farDistance, int mode, const D3DXVECTOR3& anchor, float lift,
                         const Camera& camera) {
    applyTooltips();
    if (mode == modeHide) {
        hideAll();
        return;
    }
    float alpha = 1.0f;
    if (mode == modeAlpha) {
        const float dx = camera.eye.x - anchor.x;
        const float dz = camera.eye.z - anchor.z;
        const float d = std::sqrt(dx * dx + dz * dz);
        // At the near distance full opacity, also where the far one is the same.
        if (d <= nearDistance)
            alpha = 1.0f;
        else if (d > farDistance)
            alpha = 0.0f;
        else
            alpha = 1.0f - (d - nearDistance) / (farDistance - nearDistance);
    }
    D3DXVECTOR3 screen;
    D3DXVec3TransformCoord(&screen, &anchor, &camera.getViewProjection());
    // An anchor or a fade of no number is nowhere on the screen.
    if (!(alpha >= alphaEpsilon) || !(screen.z >= 0.0f && screen.z <= 1.0f) ||
        !(screen.x >= -1.25f && screen.x <= 1.25f) || !(screen.y >= -1.25f && screen.y <= 1.25f)) {
        hideAll();
        return;
    }
    uint32_t shownCount = 0;
    for (uint32_t i = 0; i < icons.size(); ++i) {
        if (!icons[i].shown)
            continue;
        ++shownCount;
        if (!icons[i].window)
            icons[i].window = createIcon(i, tooltipOf(i));
    }
    if (shownCount == 0) {
        hideAll();
        return;
    }
    CEGUI::Window* layer = GUI::Manager::getInstance()->getLayer("icons");
    const CEGUI::Sizef parent = layer ? layer->getPixelSize() : CEGUI::Sizef(0.0f, 0.0f);
    const float left = (screen.x + 1.0f) / 2.0f * parent.d_width - set->size * static_cast<float>(shownCount) / 2.0f;
    const float top = (1.0f - screen.y) / 2.0f * parent.d_height - (set->size + lift);
    uint32_t k = 0;
    for (Icon& icon : icons) {
        if (!icon.shown || !icon.window)
            continue;
        const float x = left + (set->gap + set->size) * static_cast<float>(k++);
        icon.window->setPosition(CEGUI::UVector2(CEGUI::UDim(0.0f, x), CEGUI::UDim(0.0f, top)));
        icon.window->setAlpha(alpha);
    }
    for (Icon& icon : icons)
        if (icon.window)
            icon.window->setVisible(icon.shown);
}

} // namespace QNL
