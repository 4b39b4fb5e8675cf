// Object ids: new ids from the counter, and the load-time registry that finds objects that
// ended up with the same id and renumbers them.
#include "game/world/BaseObject.h"

#include "tests/support/LogMessages.h"

#include <engine/core/Log.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

using namespace QNL;

namespace {

class Thing : public BaseObject {
public:
    explicit Thing(ObjectUID uid = 0) : BaseObject(uid) {}
    std::string getLuaClassName() const override { return "Thing"; }
    LuaMachine* getLuaMachine() const override { return nullptr; }
};

TEST(ObjectRegistry, objectsWithoutAnIdTakeTheNextOne) {
    Thing first;
    Thing second;
    Thing given(500);
    EXPECT_GE(first.getUID(), 1u);
    EXPECT_EQ(second.getUID(), first.getUID() + 1);
    EXPECT_EQ(given.getUID(), 500u);
}

TEST(ObjectRegistry, sharedIdsFoundAtTheEndOfALoadAreRenumbered) {
    openLogFile();
    Thing before(7);
    beginUidRegistration();
    auto a = std::make_unique<Thing>(7);
    auto b = std::make_unique<Thing>(7);
    auto c = std::make_unique<Thing>(9);
    auto zeroA = std::make_unique<Thing>();
    auto gone = std::make_unique<Thing>(9);
    gone.reset();
    BaseObject::registerUid();

    EXPECT_EQ(getObjectRegistry(), (std::set<ObjectUID>{7}));
    EXPECT_NE(a->getUID(), 7u);
    EXPECT_NE(b->getUID(), 7u);
    EXPECT_NE(a->getUID(), b->getUID());
    EXPECT_TRUE(isRegisteredObject(a->getUID()));
    EXPECT_TRUE(isRegisteredObject(b->getUID()));
    EXPECT_FALSE(isRegisteredObject(7));
    EXPECT_EQ(c->getUID(), 9u);
    // Only objects made while registration was on are looked at.
    EXPECT_EQ(before.getUID(), 7u);
    EXPECT_EQ(testsupport::logMessages(), (std::vector<std::string>{"Duplicate UID detected: 7"}));

    // Registration is off again: new objects are not registered.
    auto later = std::make_unique<Thing>(9);
    BaseObject::registerUid();
    EXPECT_TRUE(getObjectRegistry().empty());
    EXPECT_EQ(later->getUID(), 9u);
}

TEST(ObjectRegistry, objectsSharingTheId0AreLeftAlone) {
    openLogFile();
    beginUidRegistration();
    Thing a(1), b(1);
    // Ids as a load reads them: the attribute was missing.
    struct Zero : Thing {
        Zero() { uid_ = 0; }
    } z1, z2;
    BaseObject::registerUid();
    EXPECT_EQ(getObjectRegistry(), (std::set<ObjectUID>{0, 1}));
    EXPECT_EQ(z1.getUID(), 0u);
    EXPECT_EQ(z2.getUID(), 0u);
    EXPECT_EQ(testsupport::logMessages(), (std::vector<std::string>{"Duplicate UID detected: 1"}));
}

} // namespace
