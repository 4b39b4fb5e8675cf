// A building's named attachment point: where citizens work, build or stand, and where smoke
// and flames come out. Positions are in world space once the building placed its pivots;
// planarPosition marks a pivot given on the ground plane, which is moved onto the navigation.
#pragma once

#include <engine/lua/ILuaClass.h>
#include <plat/d3dx.h>

#include <lua.hpp>

#include <string>

namespace QNL {

class Pivot final : public ILuaClass {
public:
    explicit Pivot(bool valid = false) : valid(valid) {}
    std::string getLuaClassName() const override { return "Pivot"; }

    bool isValid() const { return valid; }
    const D3DXVECTOR3& getPos3D() const { return position; }
    D3DXVECTOR2 getDir() const { return D3DXVECTOR2(direction.x, direction.z); }
    // Whether the pivot points somewhere on the ground plane.
    bool isDirection() const { return direction.x != 0.0f || direction.z != 0.0f; }
    bool isDirectional() const { return isDirection(); }

    std::string name;
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 size{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 direction{0.0f, 0.0f, 0.0f};
    bool planarPosition = true;

private:
    bool valid = false;
};

// Pushes a new copy of the pivot as a script object of the class "Pivot" that the script's
// garbage collector owns.
bool luaPush(lua_State* L, const Pivot& pivot);

} // namespace QNL
