// A building's named attachment point: where citizens work, build or stand, and where smoke
// and flames come out. Positions are in world space once the building placed its pivots;
// planarPosition marks a pivot given on the ground plane, which is moved onto the navigation.
//
// Threads: a pivot of a building's list belongs to that building, whose readers hold its
// pivotsMutex; scripts may hold the same pivot (a reference). The scripts' fields
// (scriptName ... setScriptCorrection) take the owner's pivotsMutex for each read of a name or
// a flag and for each assignment; pos and size are read as the fields themselves. A copy
// belongs to no building: its fields take no lock.
#pragma once

#include <engine/lua/ILuaClass.h>
#include <plat/d3dx.h>

#include <lua.hpp>

#include <memory>
#include <string>

namespace QNL {

class Building;

class Pivot final : public ILuaClass {
public:
    explicit Pivot(bool valid = false) : valid(valid) {}
    std::string getLuaClassName() const override { return "Pivot"; }

    // A shared copy of value that belongs to owner's list (made by the owner).
    static std::shared_ptr<Pivot> makeOwned(const Pivot& value, std::weak_ptr<const Building> owner);

    bool isValid() const { return valid; }
    const D3DXVECTOR3& getPos3D() const { return position; }
    D3DXVECTOR2 getDir() const { return D3DXVECTOR2(direction.x, direction.z); }
    // Whether the pivot points somewhere on the ground plane.
    bool isDirection() const { return direction.x != 0.0f || direction.z != 0.0f; }
    bool isDirectional() const { return isDirection(); }

    // The fields as the scripts reach them (name, pos, size, correction, getPos3D).
    std::string scriptName() const;
    void setScriptName(const std::string& value);
    D3DXVECTOR3& scriptPos() { return position; }
    void setScriptPos(const D3DXVECTOR3& value);
    D3DXVECTOR3& scriptSize() { return size; }
    void setScriptSize(const D3DXVECTOR3& value);
    bool scriptCorrection() const;
    void setScriptCorrection(bool value);
    D3DXVECTOR3 scriptPos3D() const;

    std::string name;
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 size{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 direction{0.0f, 0.0f, 0.0f};
    bool planarPosition = true;

private:
    // The building whose list holds the pivot. A copy of the pivot has none; an assignment
    // keeps the owner it had.
    struct OwnerLink {
        OwnerLink() = default;
        OwnerLink(const OwnerLink&) {}
        OwnerLink& operator=(const OwnerLink&) { return *this; }
        std::weak_ptr<const Building> building;
    };

    bool valid = false;
    OwnerLink owner_;
};

// Pushes a new copy of the pivot as a script object of the class "Pivot" that the script's
// garbage collector owns.
bool luaPush(lua_State* L, const Pivot& pivot);

} // namespace QNL
