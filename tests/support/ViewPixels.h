// Where the main view draws a world point, and how much two captured pictures of it differ.
#pragma once

#include "tests/support/CapturedFrames.h"

#include <engine/render/RenderView.h>
#include <engine/scene/Camera.h>
#include <game/app/Brackenmoor.h>
#include <game/app/WndFunc.h>

#include <CEGUI/Rect.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace testsupport {

inline int channel(uint32_t pixel, int c) { return int((pixel >> (8 * c)) & 0xFFu); }

// The client pixel where the view's camera draws a world point; false when it lies outside
// the middle of the view that reaches limit of the way to its edges.
inline bool pixelOf(const D3DXVECTOR3& point, int& x, int& y, float limit) {
    const QNL::Camera* camera = QNL::renderView ? QNL::renderView->getCamera() : nullptr;
    if (!camera)
        return false;
    D3DXVECTOR3 device;
    D3DXVec3TransformCoord(&device, &point, &camera->getViewProjection());
    if (device.z < 0.0f || device.z > 1.0f || std::fabs(device.x) > limit || std::fabs(device.y) > limit)
        return false;
    x = int((device.x + 1.0f) * 0.5f * float(QNL::viewWidth));
    y = int((1.0f - device.y) * 0.5f * float(QNL::viewHeight));
    return true;
}

// The pixels of the rectangles (right and bottom excluded) that differ between two pictures
// of the same size by more than a little light noise, as a share of them; outside = true
// counts the pixels outside the rectangles instead. Pictures of different sizes differ wholly.
inline double differingShare(const CapturedFrame& a, const CapturedFrame& b, const std::vector<CEGUI::Rectf>& areas,
                             bool outside) {
    if (a.pixels.size() != b.pixels.size() || a.width != b.width)
        return outside ? 1.0 : 0.0;
    size_t differing = 0, counted = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const bool in = std::any_of(areas.begin(), areas.end(), [x, y](const CEGUI::Rectf& r) {
                return x >= r.left() && x < r.right() && y >= r.top() && y < r.bottom();
            });
            if (in == outside)
                continue;
            const size_t at = size_t(y) * size_t(a.width) + size_t(x);
            int distance = 0;
            for (int c = 0; c < 3; ++c)
                distance += std::abs(channel(a.pixels[at], c) - channel(b.pixels[at], c));
            differing += distance > 24;
            ++counted;
        }
    return counted ? double(differing) / double(counted) : 0.0;
}

} // namespace testsupport
