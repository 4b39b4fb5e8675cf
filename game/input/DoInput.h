// The per-frame half of the game's input: held movement, turn and zoom keys and the cursor at
// the screen border move the city camera; in first person the movement keys walk the
// controlled citizen and the cursor is kept in the middle of the window. Main thread only.
#pragma once

#include <plat/d3dx.h>

namespace QNL {

// The cursor and the screen rectangle in GUI pixels for the screen-edge scrolling.
struct EdgeScrollInput {
    float mouseX = 0.0f;
    float mouseY = 0.0f;
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    // The cursor stands over a GUI window other than the root.
    bool overGui = false;
};

// Adds the pulls of the borders near the cursor to dir; factor becomes the strongest pull
// (0 when none). width is the scrolling band in GUI pixels. Over a GUI window a border
// counts only within the outer tenth of its band.
void addEdgeScroll(const EdgeScrollInput& in, float width, const D3DXVECTOR3& right, const D3DXVECTOR3& forward,
                   D3DXVECTOR3& dir, float& factor);

// The camera and citizen input of one frame once the game takes input. right and forward
// are the view's right and ground-plane viewing directions; edge is null when no edge
// scrolling is possible in this frame.
void applyCameraInput(unsigned dt, const D3DXVECTOR3& right, const D3DXVECTOR3& forward, const EdgeScrollInput* edge);

// One frame of input with the frame time in ms (0 while the game is inactive); ends with
// the current tool's processing in every case. Guarded ("doInput").
void doInput(unsigned dt);

} // namespace QNL
