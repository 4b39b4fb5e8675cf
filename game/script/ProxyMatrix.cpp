#include "game/script/ProxyMatrix.h"

#include <engine/core/Log.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace QNL {

namespace {

glm::vec3 toGlm(const D3DXVECTOR3& v) {
    return glm::vec3(v.x, v.y, v.z);
}

// The D3DX normalization: a zero vector stays zero.
glm::vec3 normalizeD3DX(const glm::vec3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.f ? v / length : glm::vec3(0.f);
}

glm::mat4 rotation(const glm::vec3& axis, float angle) {
    return glm::rotate(glm::mat4(1.f), angle, axis);
}

// The turns by a number go the other way round to glm's rotation.
float scriptAngle(float radians) {
    return -radians;
}

} // namespace

ProxyMatrix::ProxyMatrix() : m_mat(1.f) {}

ProxyMatrix::ProxyMatrix(const glm::mat4& m) : m_mat(m) {}

ProxyMatrix::ProxyMatrix(float x0, float x1, float x2, float y0, float y1, float y2, float z0, float z1, float z2)
    : m_mat(glm::vec4(x0, x1, x2, 0.f), glm::vec4(y0, y1, y2, 0.f), glm::vec4(z0, z1, z2, 0.f),
            glm::vec4(0.f, 0.f, 0.f, 1.f)) {}

ProxyMatrix::ProxyMatrix(float x0, float x1, float x2, float y0, float y1, float y2, float z0, float z1, float z2,
                         float p0, float p1, float p2)
    : m_mat(glm::vec4(x0, x1, x2, 0.f), glm::vec4(y0, y1, y2, 0.f), glm::vec4(z0, z1, z2, 0.f),
            glm::vec4(p0, p1, p2, 1.f)) {}

ProxyMatrix::ProxyMatrix(float a0, float a1, float a2, float a3, float a4, float a5, float a6, float a7, float a8,
                         float a9, float a10, float a11, float a12, float a13, float a14, float a15)
    : m_mat(glm::vec4(a0, a1, a2, a3), glm::vec4(a4, a5, a6, a7), glm::vec4(a8, a9, a10, a11),
            glm::vec4(a12, a13, a14, a15)) {}

ProxyMatrix ProxyMatrix::translation(float x, float y, float z) {
    return ProxyMatrix(glm::translate(glm::mat4(1.f), glm::vec3(x, y, z)));
}

ProxyMatrix ProxyMatrix::operator*(const ProxyMatrix& b) const {
    return ProxyMatrix(b.m_mat * m_mat);
}

void ProxyMatrix::rotateDirection(const D3DXVECTOR3& from, const D3DXVECTOR3& to) {
    const glm::vec3 f = normalizeD3DX(toGlm(from));
    const glm::vec3 t = normalizeD3DX(toGlm(to));
    const glm::vec3 axis = normalizeD3DX(glm::cross(f, t));
    const float cosine = glm::dot(f, t);
    const float angle = std::acos(cosine > 1.f ? 1.f : (cosine < -1.f ? -1.f : cosine));
    // Parallel directions give no axis: the matrix stays as it is.
    if (axis == glm::vec3(0.f))
        return;
    m_mat = rotation(axis, angle) * m_mat;
}

void ProxyMatrix::rotate(const D3DXVECTOR3& axis, float angle) {
    m_mat = rotation(toGlm(axis), scriptAngle(angle)) * m_mat;
}

void ProxyMatrix::rotateX(float angle) {
    m_mat = rotation(glm::vec3(1.f, 0.f, 0.f), scriptAngle(angle)) * m_mat;
}

void ProxyMatrix::rotateY(float angle) {
    m_mat = rotation(glm::vec3(0.f, 1.f, 0.f), scriptAngle(angle)) * m_mat;
}

void ProxyMatrix::rotateZ(float angle) {
    m_mat = rotation(glm::vec3(0.f, 0.f, 1.f), scriptAngle(angle)) * m_mat;
}

void ProxyMatrix::translateVec(const D3DXVECTOR3& v) {
    translate(v.x, v.y, v.z);
}

void ProxyMatrix::translate(float x, float y, float z) {
    m_mat = glm::translate(glm::mat4(1.f), glm::vec3(x, y, z)) * m_mat;
}

D3DXVECTOR3 ProxyMatrix::transform(const D3DXVECTOR3& p) const {
    const glm::vec4 r = mulMatrixVec4(m_mat, glm::vec4(p.x, p.y, p.z, 1.f));
    return D3DXVECTOR3(r.x, r.y, r.z);
}

D3DXVECTOR3 ProxyMatrix::getPosition() const {
    return D3DXVECTOR3(m_mat[3][0], m_mat[3][1], m_mat[3][2]);
}

namespace {

bool insideMatrix(const char* call, unsigned c, unsigned r) {
    if (c < 4 && r < 4)
        return true;
    QLOG(2) << "ProxyMatrix." << call << ": cell [" << c << ", " << r << "] is outside the matrix";
    return false;
}

} // namespace

float ProxyMatrix::get(unsigned c, unsigned r) const {
    return insideMatrix("get", c, r) ? m_mat[c][r] : 0.0f;
}

void ProxyMatrix::set(unsigned c, unsigned r, float value) {
    if (insideMatrix("set", c, r))
        m_mat[c][r] = value;
}

void ProxyMatrix::reset() {
    m_mat = glm::mat4(1.f);
}

glm::vec4 mulMatrixVec4(const glm::mat4& m, const glm::vec4& v) {
    glm::vec4 r(0.f);
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c)
            r[row] += m[c][row] * v[c];
    return r;
}

} // namespace QNL
