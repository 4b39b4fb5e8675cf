// The root of world objects: an object id and a map position. (The least that the script
// host needs; identity registry, save and load come with the world objects.)
#pragma once

#include <engine/LuaObjectBase.h>

#include <plat/d3dx.h>

#include <atomic>
#include <cstdint>

namespace QNL {

using ObjectUID = uint32_t;

class BaseObject : public LuaObjectBase {
public:
    // 0 asks for a new id from the process-wide counter.
    explicit BaseObject(ObjectUID uid = 0);
    ~BaseObject() override = default;

    ObjectUID getUID() const { return uid_; }

    virtual D3DXVECTOR2 getPos() const { return pos_; }
    virtual void setPos(D3DXVECTOR2 pos) { pos_ = pos; onTransform(); }
    virtual void setPos(const D3DXVECTOR2& pos, int) { pos_ = pos; onTransform(); }
    virtual void onTransform() {}
    virtual void load() {}
    virtual void save() {}

    static std::atomic<ObjectUID> uidCounter;

protected:
    ObjectUID uid_;
    D3DXVECTOR2 pos_{0.f, 0.f};
};

} // namespace QNL
