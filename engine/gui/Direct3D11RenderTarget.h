// The common base of the GUI render targets (T is CEGUI::RenderTarget or
// CEGUI::TextureTarget): the target's area, its perspective view-projection matrix, the
// viewport and matrix set on activation, and the mapping of a target point onto the plane
// of a geometry buffer.
//
// Threads: the main thread only; the immediate context is used under the render device's
// ResourceLock.
#pragma once

#include "engine/gui/Direct3D11GeometryBuffer.h"
#include "engine/gui/Direct3D11Renderer.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/ResourceLock.h"

#include <CEGUI/Rect.h>
#include <CEGUI/RenderQueue.h>
#include <CEGUI/RenderTarget.h>
#include <CEGUI/Vector.h>

#include <plat/d3d11.h>
#include <plat/d3dx.h>

#include <cmath>
#include <utility>

namespace QNL_CEGUI {

template <class T> class Direct3D11RenderTarget : public T {
public:
    explicit Direct3D11RenderTarget(Direct3D11Renderer& owner) : owner_(owner) {}

    void draw(const CEGUI::GeometryBuffer& buffer) override { buffer.draw(); }
    void draw(const CEGUI::RenderQueue& queue) override { queue.draw(); }

    void setArea(const CEGUI::Rectf& area) override {
        area_ = area;
        matrixValid_ = false;
        CEGUI::RenderTargetEventArgs args(this);
        T::fireEvent(CEGUI::RenderTarget::EventAreaChanged, args);
    }
    const CEGUI::Rectf& getArea() const override { return area_; }

    void activate() override {
        if (!matrixValid_)
            buildMatrix();
        D3D11_VIEWPORT viewport{};
        viewport.TopLeftX = area_.left();
        viewport.TopLeftY = area_.top();
        viewport.Width = area_.getWidth();
        viewport.Height = area_.getHeight();
        viewport.MinDepth = 0.0f;
        viewport.MaxDepth = 1.0f;
        {
            QNL::RenderDevice& device = owner_.getRenderDevice();
            QNL::ResourceLock lock(&device);
            device.getContext()->RSSetViewports(1, &viewport);
        }
        owner_.setViewProjection(matrix_);
        owner_.uploadConstants();
    }
    void deactivate() override {}

    void unprojectPoint(const CEGUI::GeometryBuffer& buffer, const CEGUI::Vector2f& in,
                        CEGUI::Vector2f& out) const override {
        if (!matrixValid_)
            buildMatrix();
        const auto& geometry = static_cast<const Direct3D11GeometryBuffer&>(buffer);
        D3D11_VIEWPORT viewport{};
        viewport.TopLeftX = static_cast<float>(static_cast<int>(area_.left()));
        viewport.TopLeftY = static_cast<float>(static_cast<int>(area_.top()));
        viewport.Width = static_cast<float>(static_cast<unsigned>(area_.getWidth()));
        viewport.Height = static_cast<float>(static_cast<unsigned>(area_.getHeight()));
        viewport.MinDepth = 0.0f;
        viewport.MaxDepth = 1.0f;
        const D3DXMATRIX transform = geometry.getTransform() * matrix_;

        const D3DXVECTOR3 p1 = project(D3DXVECTOR3(0, 0, 0), viewport, transform);
        const D3DXVECTOR3 p2 = project(D3DXVECTOR3(1, 0, 0), viewport, transform);
        const D3DXVECTOR3 p3 = project(D3DXVECTOR3(0, 1, 0), viewport, transform);
        // The plane through the three points.
        const D3DXVECTOR3 normal = normalize(cross(p2 - p1, p3 - p1));
        const float d = -dot(normal, p1);

        D3DXMATRIX inverse;
        if (!invert(transform, inverse)) {
            out = in;
            return;
        }
        const D3DXVECTOR3 r1 =
            unproject(D3DXVECTOR3(viewport.Width * 0.5f, viewport.Height * 0.5f, -viewDistance_), viewport, inverse);
        const D3DXVECTOR3 r2 = unproject(D3DXVECTOR3(in.d_x, in.d_y, 0.0f), viewport, inverse);
        const D3DXVECTOR3 direction = r2 - r1;
        const float along = dot(normal, direction);
        if (along == 0.0f) {
            out = in;
            return;
        }
        const float t = (d + dot(normal, r1)) / along;
        out.d_x = r1.x - t * direction.x;
        out.d_y = r1.y - t * direction.y;
    }

    const D3DXMATRIX& getMatrix() const {
        if (!matrixValid_)
            buildMatrix();
        return matrix_;
    }
    float getViewDistance() const { return viewDistance_; }

    // Right-handed look-at and perspective matrices for row vectors.
    static D3DXMATRIX lookAtRH(const D3DXVECTOR3& eye, const D3DXVECTOR3& at, const D3DXVECTOR3& up) {
        const D3DXVECTOR3 z = normalize(eye - at);
        const D3DXVECTOR3 x = normalize(cross(up, z));
        const D3DXVECTOR3 y = cross(z, x);
        return D3DXMATRIX(x.x, y.x, z.x, 0, x.y, y.y, z.y, 0, x.z, y.z, z.z, 0, -dot(x, eye), -dot(y, eye),
                          -dot(z, eye), 1);
    }
    static D3DXMATRIX perspectiveFovRH(float fovY, float aspect, float zNear, float zFar) {
        const float yScale = 1.0f / std::tan(fovY * 0.5f);
        const float xScale = yScale / aspect;
        return D3DXMATRIX(xScale, 0, 0, 0, 0, yScale, 0, 0, 0, 0, zFar / (zNear - zFar), -1, 0, 0,
                          zNear * zFar / (zNear - zFar), 0);
    }
    // The point through the matrix into the viewport's pixels and depth.
    static D3DXVECTOR3 project(const D3DXVECTOR3& point, const D3D11_VIEWPORT& viewport, const D3DXMATRIX& matrix) {
        D3DXVECTOR3 clip;
        D3DXVec3TransformCoord(&clip, &point, &matrix);
        return D3DXVECTOR3(viewport.TopLeftX + (1.0f + clip.x) * viewport.Width * 0.5f,
                           viewport.TopLeftY + (1.0f - clip.y) * viewport.Height * 0.5f,
                           viewport.MinDepth + clip.z * (viewport.MaxDepth - viewport.MinDepth));
    }

protected:
    void buildMatrix() const {
        const float w = area_.getWidth();
        const float h = area_.getHeight();
        const float aspect = w / h;
        const float midX = w * 0.5f;
        const float midY = h * 0.5f;
        viewDistance_ = midX / (aspect * 0.267949192431123f);
        const D3DXMATRIX view = lookAtRH(D3DXVECTOR3(midX, midY, -viewDistance_), D3DXVECTOR3(midX, midY, 1.0f),
                                         D3DXVECTOR3(0.0f, -1.0f, 0.0f));
        const D3DXMATRIX projection =
            perspectiveFovRH(0.523598776f, aspect, viewDistance_ * 0.5f, viewDistance_ * 2.0f);
        matrix_ = view * projection;
        matrixValid_ = true;
    }

    Direct3D11Renderer& owner_;
    CEGUI::Rectf area_{0.0f, 0.0f, 0.0f, 0.0f};
    mutable D3DXMATRIX matrix_;
    mutable bool matrixValid_ = false;
    mutable float viewDistance_ = 0.0f;

private:
    static D3DXVECTOR3 cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
        return D3DXVECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
    }
    static float dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static D3DXVECTOR3 normalize(const D3DXVECTOR3& v) {
        const float length = std::sqrt(dot(v, v));
        return length > 0.0f ? D3DXVECTOR3(v.x / length, v.y / length, v.z / length) : v;
    }
    static D3DXVECTOR3 unproject(const D3DXVECTOR3& point, const D3D11_VIEWPORT& viewport, const D3DXMATRIX& inverse) {
        const D3DXVECTOR3 clip(2.0f * (point.x - viewport.TopLeftX) / viewport.Width - 1.0f,
                               1.0f - 2.0f * (point.y - viewport.TopLeftY) / viewport.Height,
                               (point.z - viewport.MinDepth) / (viewport.MaxDepth - viewport.MinDepth));
        D3DXVECTOR3 result;
        D3DXVec3TransformCoord(&result, &clip, &inverse);
        return result;
    }
    // The inverse of a 4x4 matrix; false when it is singular.
    static bool invert(const D3DXMATRIX& matrix, D3DXMATRIX& result) {
        double a[4][8];
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 8; ++j)
                a[i][j] = j < 4 ? matrix.m[i][j] : (j - 4 == i ? 1.0 : 0.0);
        for (int column = 0; column < 4; ++column) {
            int pivot = column;
            for (int row = column + 1; row < 4; ++row)
                if (std::fabs(a[row][column]) > std::fabs(a[pivot][column]))
                    pivot = row;
            if (a[pivot][column] == 0.0)
                return false;
            if (pivot != column)
                for (int j = 0; j < 8; ++j)
                    std::swap(a[pivot][j], a[column][j]);
            const double scale = a[column][column];
            for (int j = 0; j < 8; ++j)
                a[column][j] /= scale;
            for (int row = 0; row < 4; ++row) {
                if (row == column)
                    continue;
                const double factor = a[row][column];
                for (int j = 0; j < 8; ++j)
                    a[row][j] -= factor * a[column][j];
            }
        }
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                result.m[i][j] = static_cast<float>(a[i][j + 4]);
        return true;
    }
};

} // namespace QNL_CEGUI
