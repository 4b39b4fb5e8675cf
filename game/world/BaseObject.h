// The root of every saveable thing on the map: an object id, a position on the map plane and
// the attributes "x", "y" and "u" of its save node. Also the process-wide id counter and the
// load-time registry that renumbers objects which came out of a load with the same id.
//
// Ids come from one atomic counter (any thread). Construction and destruction take the
// registry lock; the resolution pass, its result sets and the old-id table belong to the
// thread that loads the level.
#pragma once

#include <engine/lua/LuaObjectBase.h>

#include <plat/d3dx.h>

#include <pugixml.hpp>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace QNL {

using ObjectUID = uint32_t;

class BaseObject;

// The objects a resolution pass renumbered, under the id they shared; each holds its new id.
using RenumberedObjects = std::map<ObjectUID, std::vector<BaseObject*>>;

class BaseObject : public LuaObjectBase {
public:
    // 0 asks for a new id from the process-wide counter, or for one given later while a
    // DeferredUids scope is open on this thread.
    explicit BaseObject(ObjectUID uid = 0);
    // Leaves the load-time registry while registration is on.
    ~BaseObject() override;
    BaseObject(const BaseObject&) = delete;
    BaseObject& operator=(const BaseObject&) = delete;

    ObjectUID getUID() const { return uid; }

    virtual D3DXVECTOR2 getPos() const { return pos; }
    virtual void setPos(float x, float y);
    // Stores the position, then lets the subclass follow the move.
    virtual void setPos(const D3DXVECTOR2& position);
    virtual void onTransform() {}
    // Reads "x", "y" (missing: 0) through setPos and "u" as it stands.
    virtual void load(const pugi::xml_node& node);
    // Appends "x", "y" and "u" to the node.
    virtual void save(pugi::xml_node& node) const;

    // The resolution pass at the end of a level load: every id found on more than one
    // registered object (0 aside) is logged once and all its objects get fresh ids from the
    // counter, which first passes every id the registered objects hold; each registered
    // object then follows the renumbering; then registration ends. Run it when no other
    // thread makes objects.
    static void registerUid();

    // Called by the resolution pass on every registered object when it renumbered some: an
    // object that keeps the ids of others follows them here. It makes and ends no object.
    virtual void followRenumberedUids(const RenumberedObjects& renumbered);

protected:
    friend class DeferredUids;
    ObjectUID uid;
    D3DXVECTOR2 pos{0.f, 0.f};
};

// The next id of the process-wide counter (the first after a start or a reset is 1).
ObjectUID newObjectUID();
// The map release starts the ids again from 1.
void resetMasterUid();
// The level load continues the ids of the save ("master_uid").
void setMasterUid(uint32_t value);
// The value the level save writes as "master_uid".
uint32_t getMasterUid();
// "master_uid" of a level node, 16,777,216 when it is missing.
uint32_t readMasterUid(const pugi::xml_node& level);
inline constexpr uint32_t defaultMasterUid = 16777216u;

// An id attribute of a save node: up to ten decimal digits, or an old 32-digit identifier
// that gets one id per run; missing or empty gives 0. A number above 4,294,967,295 throws
// std::out_of_range; any other text is logged and gives 0.
ObjectUID readObjectUID(const pugi::xml_node& node, const char* name);

// The scripts' getUID: the id as a number, nil for 0. Leaves the result on top of the stack
// and answers its index.
int luaBaseObjectGetUID(BaseObject* object, lua_State* L);

// Switches the load-time registration on: objects made from now on are registered.
void beginUidRegistration();
// Switches it off without the resolution pass (a load that stopped early).
void cancelUidRegistration();
// The ids found more than once by the last resolution pass.
const std::set<ObjectUID>& getObjectRegistry();
// Whether the last resolution pass gave out this id.
bool isRegisteredObject(ObjectUID uid);

// The object-id registry lock, held while an object takes its id and registers.
extern std::mutex objectRegistryMutex;

} // namespace QNL
