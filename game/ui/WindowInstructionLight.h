// The tutorial's light: four half-transparent curtains that darken the screen around its
// target, which stays undimmed. The curtains let the mouse through. Main thread only.
#pragma once

#include "game/ui/WindowBlink.h"

#include <array>

namespace QNL {

class WindowInstructionLight : public WindowBlink {
public:
    explicit WindowInstructionLight(CEGUI::Window* target);
    ~WindowInstructionLight() override;

    // Lays the curtains (left, right, top, bottom) around the target.
    void update(uint32_t ms) override;

    const std::array<CEGUI::Window*, 4>& getCurtains() const { return curtains_; }

private:
    std::array<CEGUI::Window*, 4> curtains_{};
};

} // namespace QNL
