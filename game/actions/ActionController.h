// The input controller that a player tool owns: it hears the mouse (the raw handlers and the
// GUI's unhandled clicks) and gathers what the tool consumes: a completed click, points
// picked on the landscape, or a cancel (a secondary click moving less than 3 pixels). Any
// input marks the preview changed; the frame's previewUpdate calls the tool back at most
// once per frame. The subclasses give the gestures. Main thread only; the live count is
// changed atomically.
#pragma once

#include <plat/d3dx.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace QNL {

class Camera;

class ActionController {
public:
    // requiredPoints: the points that complete the gesture.
    explicit ActionController(int requiredPoints = 0);
    virtual ~ActionController();
    ActionController(const ActionController&) = delete;
    ActionController& operator=(const ActionController&) = delete;

    // The camera moved.
    virtual void update();
    // The cursor moved to (x, y), client pixels of the main window; camera may be null.
    virtual void onMouseMove(const Camera* camera, int x, int y);
    // A GUI button (0 primary, 1 secondary, 2 middle) press or release that no window took.
    virtual void onGuiMouseUp(const Camera* camera, int x, int y, int button);
    virtual void onGuiMouseDown(const Camera* camera, int x, int y, int button);
    // A device button went up, wherever the cursor is.
    virtual void onMouseUp(const Camera* camera, int x, int y, int button);
    // A device button went down inside the window; the secondary one starts a new drag sum.
    virtual void onRawMouseDown(const Camera* camera, int x, int y, int button);

    // Calls onPreview (a guarded step) when the controller changed since the last call.
    void previewUpdate();
    // Point i as cells (truncated toward zero); stops the program for a missing point.
    void getPoint(size_t i, int32_t& x, int32_t& z) const;
    // The stored world point i (x, z); the same stop as getPoint.
    D3DXVECTOR2 getWorldPoint(size_t i) const;

    static uint64_t liveCount();
    // The device button that cancels and turns the camera (1, or 0 for left-handed players).
    static int secondaryDeviceButton();
    // The landscape point under client position (x, y): world x, z; false when none.
    static bool pickPoint(int x, int y, D3DXVECTOR2& out);

    // Input arrived since the last preview; set at construction.
    bool changed = true;
    bool completed = false;
    bool cancelled = false;
    int cursorX = 0;
    int cursorY = 0;
    // Absolute cursor movement summed while the secondary button is held.
    D3DXVECTOR2 dragDistance{0.0f, 0.0f};
    bool secondaryHeld = false;
    // World x, z of the picked points.
    std::vector<D3DXVECTOR2> points;
    int requiredPoints = 0;
    std::function<void(ActionController&)> onPreview;
    std::function<void()> onPointsChanged;
    std::function<void()> onCameraMoved;

protected:
    // A release of the secondary button after less than 3 pixels of drag.
    bool isSecondaryClick(int button) const;
    // The release step shared by all: changed, and the secondary button's drag ended.
    void releaseStep(int button);
    void appendPoint(const D3DXVECTOR2& point);
    // A secondary click: cancels with no point yet, else drops the points taken.
    void cancelOrClearPoints();
};

// GUI button 0 completes; a secondary click cancels.
class ActionControllerClick : public ActionController {
public:
    ActionControllerClick() : ActionController(0) {}
    void onGuiMouseDown(const Camera* camera, int x, int y, int button) override;
    void onMouseUp(const Camera* camera, int x, int y, int button) override;
};

// Any GUI button completes and is remembered; never cancels.
class ActionControllerAnyClick : public ActionController {
public:
    ActionControllerAnyClick() : ActionController(0) {}
    void onGuiMouseDown(const Camera* camera, int x, int y, int button) override;
    int button = -1;
};

// Landscape points picked by primary GUI releases; completes at requiredPoints; a secondary
// click cancels.
class ActionControllerPoint : public ActionController {
public:
    explicit ActionControllerPoint(int requiredPoints = 1) : ActionController(requiredPoints) {}
    void onGuiMouseUp(const Camera* camera, int x, int y, int button) override;
    void onMouseUp(const Camera* camera, int x, int y, int button) override;
};

// A series of clicks, each press and each primary release adding a point (a landscape point
// or a (0, 0) placeholder; a release off the land repeats the last point); a secondary click
// drops the points, or cancels without any.
class ActionControllerClicks : public ActionController {
public:
    ActionControllerClicks(int requiredPoints, bool pickLandscape)
        : ActionController(requiredPoints), pickLandscape(pickLandscape) {}
    void onGuiMouseDown(const Camera* camera, int x, int y, int button) override;
    void onMouseUp(const Camera* camera, int x, int y, int button) override;
    bool pickLandscape;
};

// A dragged rectangle: the press gives point 0, the primary release the opposite corner.
class ActionControllerArea2D : public ActionController {
public:
    ActionControllerArea2D() : ActionController(2) {}
    void onGuiMouseDown(const Camera* camera, int x, int y, int button) override;
    void onMouseUp(const Camera* camera, int x, int y, int button) override;
};

} // namespace QNL
