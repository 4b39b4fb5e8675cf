// The 4x4 transform that scripts build and combine; column vectors, translation in column 3.
// Every change multiplies the new transform on the left. Angles are in radians.
#pragma once

#include <plat/d3dx.h>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

namespace QNL {

class ProxyMatrix {
public:
    ProxyMatrix();
    explicit ProxyMatrix(const glm::mat4& m);
    ProxyMatrix(float x0, float x1, float x2, float y0, float y1, float y2, float z0, float z1, float z2);
    ProxyMatrix(float x0, float x1, float x2, float y0, float y1, float y2, float z0, float z1, float z2, float p0,
                float p1, float p2);
    ProxyMatrix(float a0, float a1, float a2, float a3, float a4, float a5, float a6, float a7, float a8, float a9,
                float a10, float a11, float a12, float a13, float a14, float a15);

    static ProxyMatrix translation(float x, float y, float z);
    glm::mat4 getMatrix() const { return m_mat; }
    // a * b: first a, then b.
    ProxyMatrix operator*(const ProxyMatrix& b) const;

    void rotateDirection(const D3DXVECTOR3& from, const D3DXVECTOR3& to);
    // Positive angles turn clockwise seen from the tip of the axis.
    void rotate(const D3DXVECTOR3& axis, float angle);
    void rotateX(float angle);
    void rotateY(float angle);
    void rotateZ(float angle);
    void translateVec(const D3DXVECTOR3& v);
    void translate(float x, float y, float z);
    D3DXVECTOR3 transform(const D3DXVECTOR3& p) const;
    D3DXVECTOR3 getPosition() const;
    // Column c, row r, each 0 to 3; a script's cell outside the matrix reads 0 and takes
    // nothing (logged).
    float get(unsigned c, unsigned r) const;
    void set(unsigned c, unsigned r, float value);
    void reset();

    glm::mat4 m_mat;
};

glm::vec4 mulMatrixVec4(const glm::mat4& m, const glm::vec4& v);

} // namespace QNL
