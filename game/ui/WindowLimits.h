// The resource limits window (layer "city_hud"): one spinner, one stored-amount text and one
// icon per limit category of the game information, bound by name ("<category>_spinner",
// "<category>_count", "<category>_img") when the window is initialised. A spinner's change
// sets the category's limit at once; each visible frame shows limits changed elsewhere and
// the stored totals.
//
// Main thread only. The frame calls `update` once a frame.
#pragma once

#include "game/ui/HudWindow.h"

#include <cstdint>
#include <map>
#include <string>

namespace QNL {

class WindowLimits : public HudWindow {
public:
    static constexpr uint32_t maxLimit = 99999999;

    struct LimitWidgets {
        CEGUI::Window* spinner = nullptr;
        CEGUI::Window* count = nullptr;
    };

    WindowLimits();

    // Binds the categories the game information knows now, in name order.
    void init() override;
    // update under the guard "WindowLimits.onUpdate".
    void onUpdate() override;
    // While the window is visible: spinners whose plain number differs from the limit show
    // the limit; the counts show the stored totals.
    void update();
    // A spinner's value, truncated and capped at maxLimit, becomes its category's limit.
    virtual bool onLimitChanged(const CEGUI::EventArgs& args);
    bool onClose(const CEGUI::EventArgs& args);

    const std::map<std::string, LimitWidgets>& getCategories() const { return categories; }

private:
    std::map<std::string, LimitWidgets> categories;
};

} // namespace QNL
