#include "game/world/BaseObject.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>

namespace QNL {

std::atomic<ObjectUID> BaseObject::uidCounter{0};

std::mutex objectRegistryMutex;

namespace {
bool registrationOn = false;
std::set<BaseObject*> registeredObjects;
std::set<ObjectUID> duplicateUids;
std::set<ObjectUID> renumberedUids;
} // namespace

BaseObject::BaseObject(ObjectUID uid) : uid_(uid) {
    guardedStep(QNL_HERE, "BaseObject::BaseObject()", [&] {
        std::lock_guard<std::mutex> lock(objectRegistryMutex);
        if (!uid_)
            uid_ = ++uidCounter;
        if (registrationOn)
            registeredObjects.insert(this);
    });
}

BaseObject::~BaseObject() {
    std::lock_guard<std::mutex> lock(objectRegistryMutex);
    if (registrationOn)
        registeredObjects.erase(this);
}

void BaseObject::registerUid() {
    duplicateUids.clear();
    renumberedUids.clear();
    std::set<ObjectUID> seen;
    for (BaseObject* object : registeredObjects)
        if (!seen.insert(object->uid_).second)
            duplicateUids.insert(object->uid_);
    for (ObjectUID uid : duplicateUids) {
        if (uid == 0)
            continue;
        QLOG(0) << "Duplicate UID detected: " << uid;
        for (BaseObject* object : registeredObjects) {
            if (object->uid_ == uid) {
                object->uid_ = ++uidCounter;
                renumberedUids.insert(object->uid_);
            }
        }
    }
    std::lock_guard<std::mutex> lock(objectRegistryMutex);
    registeredObjects.clear();
    registrationOn = false;
}

void beginUidRegistration() {
    std::lock_guard<std::mutex> lock(objectRegistryMutex);
    registrationOn = true;
}

const std::set<ObjectUID>& getObjectRegistry() {
    return duplicateUids;
}

bool isRegisteredObject(ObjectUID uid) {
    return renumberedUids.count(uid) != 0;
}

} // namespace QNL
