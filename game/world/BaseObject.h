// The root of world objects: an object id and a map position, and the load-time registry
// that renumbers objects which came out of a load with the same id. (Save and load of the
// object itself come with the world objects.)
#pragma once

#include <engine/lua/LuaObjectBase.h>

#include <plat/d3dx.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>

namespace QNL {

using ObjectUID = uint32_t;

class BaseObject : public LuaObjectBase {
public:
    // 0 asks for a new id from the process-wide counter.
    explicit BaseObject(ObjectUID uid = 0);
    // Leaves the load-time registry while registration is on.
    ~BaseObject() override;

    ObjectUID getUID() const { return uid_; }

    virtual D3DXVECTOR2 getPos() const { return pos_; }
    virtual void setPos(D3DXVECTOR2 pos) { pos_ = pos; onTransform(); }
    virtual void setPos(const D3DXVECTOR2& pos, int) { pos_ = pos; onTransform(); }
    virtual void onTransform() {}
    virtual void load() {}
    virtual void save() {}

    static std::atomic<ObjectUID> uidCounter;

    // The resolution pass at the end of a level load: every id found on more than one
    // registered object is logged once and all its objects get fresh ids; then
    // registration ends.
    static void registerUid();

protected:
    ObjectUID uid_;
    D3DXVECTOR2 pos_{0.f, 0.f};
};

// Switches the load-time registration on: objects made from now on are registered.
void beginUidRegistration();
// The ids found more than once by the last resolution pass.
const std::set<ObjectUID>& getObjectRegistry();
// Whether the last resolution pass gave out this id.
bool isRegisteredObject(ObjectUID uid);

// The object-id registry lock, held while an object takes its id and registers.
extern std::mutex objectRegistryMutex;

} // namespace QNL
