// The tutorial's layout highlight: a layout named by the script (an arrow or a note) laid
// over its target at the target's size, with a text. Main thread only.
#pragma once

#include "game/ui/WindowBlink.h"

#include <memory>
#include <string>

namespace QNL {

class WindowLayout;

class WindowInstructionLayout : public WindowBlink {
public:
    WindowInstructionLayout(CEGUI::Window* target, const std::string& layout, const std::string& text);
    ~WindowInstructionLayout() override;

    // Moves the layout to the target's top-left corner.
    void update(uint32_t ms) override;

    WindowLayout* getLayout() const { return layout_.get(); }

private:
    std::unique_ptr<WindowLayout> layout_;
};

} // namespace QNL
