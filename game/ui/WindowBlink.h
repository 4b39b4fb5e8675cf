// A highlight that follows another GUI window on the screen and blinks with a fixed period:
// the base of the tutorial's marks, lights and frames. Main thread only.
#pragma once

#include <CEGUI/Event.h>

#include <cstdint>
#include <string>

namespace CEGUI {
class Window;
}

namespace QNL {

class WindowBlink {
public:
    // period: milliseconds between two phase flips, 0 for none. The target is not owned.
    // A target destroyed while followed is forgotten: the highlight then stays hidden.
    WindowBlink(CEGUI::Window* target, uint32_t period);
    // Destroys the highlight window.
    virtual ~WindowBlink();
    WindowBlink(const WindowBlink&) = delete;
    WindowBlink& operator=(const WindowBlink&) = delete;

    // Hides the highlight, advances the blink by ms (a long frame may flip the phase several
    // times) and shows the highlight over its target while the target is effectively visible.
    virtual void update(uint32_t ms);
    // Called on every phase flip.
    virtual void onBlink(bool) {}
    // Moves the highlight to the target's top-left corner on the screen, keeping its size.
    virtual void placeOver(CEGUI::Window* highlight, CEGUI::Window* target);

    CEGUI::Window* getBlinkWindow() const { return blinkWindow_; }
    CEGUI::Window* getTarget() const { return target_; }
    bool getPhase() const { return phase_; }
    uint32_t getElapsed() const { return elapsed_; }

protected:
    // Takes the highlight window (made by the derived class on its layer).
    void setBlinkWindow(CEGUI::Window* window) { blinkWindow_ = window; }
    // A window of the type on the layer "instruction" that lets the mouse through to what
    // lies below and is not clipped; null without the layer.
    static CEGUI::Window* makeOverlay(const std::string& type);

private:
    CEGUI::Event::Connection targetGone_;
    CEGUI::Window* blinkWindow_ = nullptr;
    CEGUI::Window* target_;
    uint32_t period_;
    uint32_t elapsed_ = 0;
    bool phase_ = true;
};

} // namespace QNL
