#include "game/world/BaseObject.h"

#include "game/save/XmlNumbers.h"
#include "game/world/DeferredUids.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/lua/LuaGlobalFuncs.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace QNL {

std::mutex objectRegistryMutex;

namespace {

std::atomic<uint32_t> masterUid{0};
// The top band of ids: a load does not move the counter into it.
constexpr ObjectUID uidCounterCeiling = 0xFF000000u;

// Read without the lock by every object made or ended: only the loader turns it on, and the
// tasks that the workers make and drop by the hundred per step then take no lock.
std::atomic<bool> registrationOn{false};
std::set<BaseObject*> registeredObjects;
std::set<ObjectUID> duplicateUids;
std::set<ObjectUID> renumberedUids;

// Old 128-bit identifiers in their canonical text, one id each for the whole run.
std::map<std::string, ObjectUID>& oldIdTable() {
    static auto* table = new std::map<std::string, ObjectUID>();
    return *table;
}

bool isDecimal(const std::string& text) {
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool isOldIdentifier(const std::string& text) {
    if (text.size() != 32)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

std::string canonicalText(const uint8_t bytes[16]) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back('-');
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 15]);
    }
    return text;
}

ObjectUID readOldIdentifier(const std::string& text) {
    std::wistringstream in(std::wstring(text.begin(), text.end()));
    uint8_t bytes[16] = {};
    readUid(in, bytes);
    static const uint8_t zero[16] = {};
    if (std::memcmp(bytes, zero, sizeof bytes) == 0)
        return 0;
    auto [it, added] = oldIdTable().emplace(canonicalText(bytes), 0);
    if (added)
        it->second = newObjectUID();
    return it->second;
}

} // namespace

ObjectUID newObjectUID() {
    ObjectUID id = masterUid.fetch_add(1) + 1;
    // 0 means no object: past the top the counter starts again from 1.
    if (id == 0) {
        QLOG(0) << "UID counter passed its top: new ids start again from 1";
        id = masterUid.fetch_add(1) + 1;
    }
    return id;
}

void resetMasterUid() {
    masterUid.store(0);
}

void setMasterUid(uint32_t value) {
    masterUid.store(value);
}

uint32_t getMasterUid() {
    return masterUid.load();
}

uint32_t readMasterUid(const pugi::xml_node& level) {
    return level.attribute("master_uid").as_uint(defaultMasterUid);
}

ObjectUID readObjectUID(const pugi::xml_node& node, const char* name) {
    const std::string text = node.attribute(name).as_string();
    if (text.empty())
        return 0;
    if (text.size() <= 10 && isDecimal(text)) {
        const unsigned long long value = std::stoull(text);
        if (value > 0xFFFFFFFFull)
            throw std::out_of_range("stoul argument out of range");
        return static_cast<ObjectUID>(value);
    }
    if (isOldIdentifier(text))
        return readOldIdentifier(text);
    QLOG(2) << "Bad object id [" << text << "] in attribute " << name << " of node " << node.name();
    return 0;
}

BaseObject::BaseObject(ObjectUID id) : uid(id) {
    guardedStep(QNL_HERE, "BaseObject::BaseObject()", [&] {
        if (!uid && !DeferredUids::defer(this))
            uid = newObjectUID();
        if (!registrationOn.load())
            return;
        std::lock_guard<std::mutex> lock(objectRegistryMutex);
        if (registrationOn.load())
            registeredObjects.insert(this);
    });
}

BaseObject::~BaseObject() {
    if (!uid)
        DeferredUids::forget(this);
    // Registration ends by emptying the set before the flag drops: off, this object is not in it.
    if (!registrationOn.load())
        return;
    std::lock_guard<std::mutex> lock(objectRegistryMutex);
    if (registrationOn.load())
        registeredObjects.erase(this);
}

void BaseObject::followRenumberedUids(const RenumberedObjects&) {}

void BaseObject::setPos(float x, float y) {
    setPos(D3DXVECTOR2(x, y));
}

void BaseObject::setPos(const D3DXVECTOR2& position) {
    pos = position;
    onTransform();
}

void BaseObject::load(const pugi::xml_node& node) {
    setPos(D3DXVECTOR2(node.attribute("x").as_float(0.0f), node.attribute("y").as_float(0.0f)));
    uid = readObjectUID(node, "u");
    // Kept as read: lookups by id will not find the object.
    if (!node.attribute("u")) {
        QLOG(2) << "Object without UID in save node [" << node.name() << "]";
    }
}

void BaseObject::save(pugi::xml_node& node) const {
    const D3DXVECTOR2 at = getPos();
    setFloatAttribute(node.append_attribute("x"), at.x);
    setFloatAttribute(node.append_attribute("y"), at.y);
    node.append_attribute("u") = static_cast<unsigned>(uid);
}

void BaseObject::registerUid() {
    duplicateUids.clear();
    renumberedUids.clear();
    std::set<ObjectUID> seen;
    for (BaseObject* object : registeredObjects)
        if (!seen.insert(object->uid).second)
            duplicateUids.insert(object->uid);
    // The counter passes every id the load holds, so that neither a renumbered object nor one
    // made after the load takes one of them (a save's "master_uid" may stand below its ids).
    // Ids in the top band (a damaged save's) are kept, but the counter does not go there: it
    // would soon pass the top and start again among the loaded ids.
    const auto band = seen.lower_bound(uidCounterCeiling);
    const ObjectUID highest = band == seen.begin() ? 0 : *std::prev(band);
    if (band != seen.end()) {
        QLOG(0) << "UID " << *seen.rbegin() << " near the top of the id range: new ids continue below it";
    }
    if (getMasterUid() >= uidCounterCeiling) {
        QLOG(0) << "Master UID " << getMasterUid() << " near the top of the id range: new ids continue from "
                << highest;
        setMasterUid(highest);
    } else if (highest > getMasterUid()) {
        setMasterUid(highest);
    }
    RenumberedObjects renumbered;
    for (ObjectUID id : duplicateUids) {
        if (id == 0)
            continue;
        QLOG(0) << "Duplicate UID detected: " << id;
        std::vector<BaseObject*>& holders = renumbered[id];
        for (BaseObject* object : registeredObjects) {
            if (object->uid == id) {
                object->uid = newObjectUID();
                renumberedUids.insert(object->uid);
                holders.push_back(object);
            }
        }
    }
    if (!renumbered.empty())
        for (BaseObject* object : registeredObjects)
            object->followRenumberedUids(renumbered);
    std::lock_guard<std::mutex> lock(objectRegistryMutex);
    registeredObjects.clear();
    registrationOn = false;
}

int luaBaseObjectGetUID(BaseObject* object, lua_State* L) {
    const ObjectUID id = object->getUID();
    if (id == 0)
        lua_pushnil(L);
    else
        lua_pushnumber(L, static_cast<lua_Number>(id));
    return lua_gettop(L);
}

void beginUidRegistration() {
    std::lock_guard<std::mutex> lock(objectRegistryMutex);
    registrationOn = true;
}

void cancelUidRegistration() {
    std::lock_guard<std::mutex> lock(objectRegistryMutex);
    registeredObjects.clear();
    registrationOn = false;
}

const std::set<ObjectUID>& getObjectRegistry() {
    return duplicateUids;
}

bool isRegisteredObject(ObjectUID id) {
    return renumberedUids.count(id) != 0;
}

} // namespace QNL
