// D3DX: math value types (plain float structs, header-only) and image information.
//
// Vectors hold x, y, z, w in that order. Matrices are row-major (_11.._44 and m[4][4]) in
// the row-vector convention: v' = v * M, translation in row 3. Default construction leaves
// the values uninitialised; value-initialise ({}) for zeros.
#pragma once

#include "plat/d3d11.h"

#include <cstddef>

struct D3DXVECTOR2 {
    float x, y;

    D3DXVECTOR2() = default;
    constexpr D3DXVECTOR2(float fx, float fy) : x(fx), y(fy) {}
    explicit D3DXVECTOR2(const float* v) : x(v[0]), y(v[1]) {}

    D3DXVECTOR2& operator+=(const D3DXVECTOR2& v) {
        x += v.x;
        y += v.y;
        return *this;
    }
    D3DXVECTOR2& operator-=(const D3DXVECTOR2& v) {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    D3DXVECTOR2& operator*=(float f) {
        x *= f;
        y *= f;
        return *this;
    }
    D3DXVECTOR2& operator/=(float f) {
        x /= f;
        y /= f;
        return *this;
    }

    constexpr D3DXVECTOR2 operator+() const { return *this; }
    constexpr D3DXVECTOR2 operator-() const { return {-x, -y}; }
    constexpr D3DXVECTOR2 operator+(const D3DXVECTOR2& v) const { return {x + v.x, y + v.y}; }
    constexpr D3DXVECTOR2 operator-(const D3DXVECTOR2& v) const { return {x - v.x, y - v.y}; }
    constexpr D3DXVECTOR2 operator*(float f) const { return {x * f, y * f}; }
    constexpr D3DXVECTOR2 operator/(float f) const { return {x / f, y / f}; }
    friend constexpr D3DXVECTOR2 operator*(float f, const D3DXVECTOR2& v) { return v * f; }

    constexpr bool operator==(const D3DXVECTOR2& v) const { return x == v.x && y == v.y; }
    constexpr bool operator!=(const D3DXVECTOR2& v) const { return !(*this == v); }
};

struct D3DXVECTOR3 {
    float x, y, z;

    D3DXVECTOR3() = default;
    constexpr D3DXVECTOR3(float fx, float fy, float fz) : x(fx), y(fy), z(fz) {}
    explicit D3DXVECTOR3(const float* v) : x(v[0]), y(v[1]), z(v[2]) {}

    D3DXVECTOR3& operator+=(const D3DXVECTOR3& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    D3DXVECTOR3& operator-=(const D3DXVECTOR3& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    D3DXVECTOR3& operator*=(float f) {
        x *= f;
        y *= f;
        z *= f;
        return *this;
    }
    D3DXVECTOR3& operator/=(float f) {
        x /= f;
        y /= f;
        z /= f;
        return *this;
    }

    constexpr D3DXVECTOR3 operator+() const { return *this; }
    constexpr D3DXVECTOR3 operator-() const { return {-x, -y, -z}; }
    constexpr D3DXVECTOR3 operator+(const D3DXVECTOR3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr D3DXVECTOR3 operator-(const D3DXVECTOR3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    constexpr D3DXVECTOR3 operator*(float f) const { return {x * f, y * f, z * f}; }
    constexpr D3DXVECTOR3 operator/(float f) const { return {x / f, y / f, z / f}; }
    friend constexpr D3DXVECTOR3 operator*(float f, const D3DXVECTOR3& v) { return v * f; }

    constexpr bool operator==(const D3DXVECTOR3& v) const { return x == v.x && y == v.y && z == v.z; }
    constexpr bool operator!=(const D3DXVECTOR3& v) const { return !(*this == v); }
};

struct D3DXVECTOR4 {
    float x, y, z, w;

    D3DXVECTOR4() = default;
    constexpr D3DXVECTOR4(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}
    explicit D3DXVECTOR4(const float* v) : x(v[0]), y(v[1]), z(v[2]), w(v[3]) {}

    D3DXVECTOR4& operator+=(const D3DXVECTOR4& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        w += v.w;
        return *this;
    }
    D3DXVECTOR4& operator-=(const D3DXVECTOR4& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        w -= v.w;
        return *this;
    }
    D3DXVECTOR4& operator*=(float f) {
        x *= f;
        y *= f;
        z *= f;
        w *= f;
        return *this;
    }
    D3DXVECTOR4& operator/=(float f) {
        x /= f;
        y /= f;
        z /= f;
        w /= f;
        return *this;
    }

    constexpr D3DXVECTOR4 operator+() const { return *this; }
    constexpr D3DXVECTOR4 operator-() const { return {-x, -y, -z, -w}; }
    constexpr D3DXVECTOR4 operator+(const D3DXVECTOR4& v) const {
        return {x + v.x, y + v.y, z + v.z, w + v.w};
    }
    constexpr D3DXVECTOR4 operator-(const D3DXVECTOR4& v) const {
        return {x - v.x, y - v.y, z - v.z, w - v.w};
    }
    constexpr D3DXVECTOR4 operator*(float f) const { return {x * f, y * f, z * f, w * f}; }
    constexpr D3DXVECTOR4 operator/(float f) const { return {x / f, y / f, z / f, w / f}; }
    friend constexpr D3DXVECTOR4 operator*(float f, const D3DXVECTOR4& v) { return v * f; }

    constexpr bool operator==(const D3DXVECTOR4& v) const {
        return x == v.x && y == v.y && z == v.z && w == v.w;
    }
    constexpr bool operator!=(const D3DXVECTOR4& v) const { return !(*this == v); }
};

struct D3DXMATRIX {
    union {
        struct {
            float _11, _12, _13, _14;
            float _21, _22, _23, _24;
            float _31, _32, _33, _34;
            float _41, _42, _43, _44;
        };
        float m[4][4];
    };

    D3DXMATRIX() = default;
    D3DXMATRIX(float f11, float f12, float f13, float f14, float f21, float f22, float f23, float f24,
               float f31, float f32, float f33, float f34, float f41, float f42, float f43, float f44)
        : m{{f11, f12, f13, f14}, {f21, f22, f23, f24}, {f31, f32, f33, f34}, {f41, f42, f43, f44}} {}
    explicit D3DXMATRIX(const float* v) {
        for (int i = 0; i < 16; ++i)
            m[i / 4][i % 4] = v[i];
    }

    float& operator()(unsigned row, unsigned col) { return m[row][col]; }
    float operator()(unsigned row, unsigned col) const { return m[row][col]; }

    D3DXMATRIX& operator*=(const D3DXMATRIX& b) { return *this = *this * b; }
    D3DXMATRIX& operator+=(const D3DXMATRIX& b) {
        return each(b, [](float& l, float r) { l += r; });
    }
    D3DXMATRIX& operator-=(const D3DXMATRIX& b) {
        return each(b, [](float& l, float r) { l -= r; });
    }
    D3DXMATRIX& operator*=(float f) {
        return each([f](float& l) { l *= f; });
    }
    D3DXMATRIX& operator/=(float f) {
        return each([f](float& l) { l /= f; });
    }

    D3DXMATRIX operator+() const { return *this; }
    D3DXMATRIX operator-() const {
        D3DXMATRIX r = *this;
        return r.each([](float& l) { l = -l; });
    }
    D3DXMATRIX operator+(const D3DXMATRIX& b) const {
        D3DXMATRIX r = *this;
        return r += b;
    }
    D3DXMATRIX operator-(const D3DXMATRIX& b) const {
        D3DXMATRIX r = *this;
        return r -= b;
    }
    D3DXMATRIX operator*(float f) const {
        D3DXMATRIX r = *this;
        return r *= f;
    }
    D3DXMATRIX operator/(float f) const {
        D3DXMATRIX r = *this;
        return r /= f;
    }
    friend D3DXMATRIX operator*(float f, const D3DXMATRIX& a) { return a * f; }

    D3DXMATRIX operator*(const D3DXMATRIX& b) const {
        D3DXMATRIX r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                r.m[i][j] =
                    m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j] + m[i][3] * b.m[3][j];
        return r;
    }

    bool operator==(const D3DXMATRIX& b) const {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                if (m[i][j] != b.m[i][j])
                    return false;
        return true;
    }
    bool operator!=(const D3DXMATRIX& b) const { return !(*this == b); }

private:
    template <class F> D3DXMATRIX& each(F f) {
        for (auto& row : m)
            for (float& v : row)
                f(v);
        return *this;
    }
    template <class F> D3DXMATRIX& each(const D3DXMATRIX& b, F f) {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                f(m[i][j], b.m[i][j]);
        return *this;
    }
};

// (v.x, v.y, v.z, 1) times m, divided by the resulting w; returns out.
inline D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    const float x = v->x, y = v->y, z = v->z;
    const float w = x * m->_14 + y * m->_24 + z * m->_34 + m->_44;
    *out = D3DXVECTOR3((x * m->_11 + y * m->_21 + z * m->_31 + m->_41) / w,
                       (x * m->_12 + y * m->_22 + z * m->_32 + m->_42) / w,
                       (x * m->_13 + y * m->_23 + z * m->_33 + m->_43) / w);
    return out;
}

// Image information read from a file in memory, without decoding the pixels.
enum D3DX11_IMAGE_FILE_FORMAT : uint32_t {
    D3DX11_IFF_BMP = 0,
    D3DX11_IFF_JPG = 1,
    D3DX11_IFF_PNG = 3,
    D3DX11_IFF_DDS = 4,
    D3DX11_IFF_TGA = 13,
};

struct D3DX11_IMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT ArraySize; // slices; 6 per cube for cube maps
    UINT MipLevels;
    UINT MiscFlags; // D3D11_RESOURCE_MISC_TEXTURECUBE for cube maps
    DXGI_FORMAT Format;
    D3D11_RESOURCE_DIMENSION ResourceDimension;
    D3DX11_IMAGE_FILE_FORMAT ImageFileFormat;
};

struct ID3DX11ThreadPump; // never defined: the calls run synchronously and ignore it

// DDS through the texture loader's parser; PNG, JPEG, TGA and BMP report R8G8B8A8_UNORM with one
// mip. Anything else, or a malformed or truncated DDS, gives E_FAIL and leaves *info untouched.
// The result is also stored in *result when it is not null.
HRESULT D3DX11GetImageInfoFromMemory(const void* srcData, size_t srcDataSize, ID3DX11ThreadPump* pump,
                                     D3DX11_IMAGE_INFO* info, HRESULT* result);
