// The input controller that a player tool owns: it hears the mouse and gathers the tool's
// gestures. (Stand-in: the least that the input handlers need: every mouse event is recorded
// and marks the controller changed; the gesture kinds come with the player tools.)
// Main thread only.
#pragma once

#include <cstdint>

namespace QNL {

class Camera;

class ActionController {
public:
    // kind: the number of points the controller gathers.
    explicit ActionController(int kind = 0);
    virtual ~ActionController();
    ActionController(const ActionController&) = delete;
    ActionController& operator=(const ActionController&) = delete;

    // The cursor moved to (x, y), client pixels of the main window; camera is the view's
    // camera (may be null).
    virtual void onMouseMove(const Camera* camera, int x, int y);
    // A device button (0-7) went down inside the window.
    virtual void onRawMouseDown(const Camera* camera, int x, int y, int button);
    // A device button (0-7) went up, wherever the cursor is.
    virtual void onMouseUp(const Camera* camera, int x, int y, int button);
    // A GUI button press or release that no GUI window took.
    virtual void onGuiMouseDown(const Camera* camera, int x, int y, int button);
    virtual void onGuiMouseUp(const Camera* camera, int x, int y, int button);

    int kind = 0;
    int cursorX = 0;
    int cursorY = 0;
    // Set by every mouse event; the preview update clears it.
    bool changed = false;
};

} // namespace QNL
