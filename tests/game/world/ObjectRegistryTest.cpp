// Object ids: new ids from the counter, and the load-time registry that finds objects that
// ended up with the same id and renumbers them.
#include "game/world/BaseObject.h"
#include "game/world/DeferredUids.h"

#include "tests/support/LogMessages.h"

#include <engine/core/Log.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>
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
    // New ids stay clear of the ids the test gives.
    setMasterUid(100);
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

TEST(ObjectRegistry, objectsThatOutliveOrPrecedeARegistrationLeaveNoTraceInTheNext) {
    openLogFile();
    setMasterUid(100);
    auto before = std::make_unique<Thing>(5);
    beginUidRegistration();
    // Made before the registration: its end there finds nothing to take out.
    before.reset();
    auto outliving = std::make_unique<Thing>(5);
    BaseObject::registerUid();
    EXPECT_TRUE(getObjectRegistry().empty());
    // Ends after its registration: the next one must not meet it.
    outliving.reset();
    beginUidRegistration();
    Thing a(5), b(5);
    BaseObject::registerUid();
    EXPECT_EQ(getObjectRegistry(), (std::set<ObjectUID>{5}));
    EXPECT_NE(a.getUID(), b.getUID());
    EXPECT_EQ(testsupport::logMessages(), (std::vector<std::string>{"Duplicate UID detected: 5"}));
}

TEST(ObjectRegistry, objectsSharingTheId0AreLeftAlone) {
    openLogFile();
    setMasterUid(100);
    beginUidRegistration();
    Thing a(1), b(1);
    // Ids as a load reads them: the attribute was missing.
    struct Zero : Thing {
        Zero() { uid = 0; }
    } z1, z2;
    BaseObject::registerUid();
    EXPECT_EQ(getObjectRegistry(), (std::set<ObjectUID>{0, 1}));
    EXPECT_EQ(z1.getUID(), 0u);
    EXPECT_EQ(z2.getUID(), 0u);
    EXPECT_EQ(testsupport::logMessages(), (std::vector<std::string>{"Duplicate UID detected: 1"}));
}

TEST(ObjectRegistry, idsFromManyThreadsAreUnique) {
    constexpr int threads = 8;
    constexpr int each = 2000;
    std::vector<std::vector<ObjectUID>> taken(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&taken, t] {
            for (int i = 0; i < each; ++i) {
                if (i % 2)
                    taken[t].push_back(newObjectUID());
                else
                    taken[t].push_back(Thing().getUID());
            }
        });
    for (std::thread& worker : workers)
        worker.join();
    std::set<ObjectUID> all;
    for (const auto& list : taken)
        all.insert(list.begin(), list.end());
    EXPECT_EQ(all.size(), static_cast<size_t>(threads * each));
    EXPECT_EQ(all.count(0), 0u);
}

TEST(ObjectRegistry, theCounterStartsAgainAfterAReleaseAndContinuesASave) {
    resetMasterUid();
    EXPECT_EQ(Thing().getUID(), 1u);
    EXPECT_EQ(newObjectUID(), 2u);
    pugi::xml_document document;
    pugi::xml_node level = document.append_child("level");
    setMasterUid(readMasterUid(level));
    EXPECT_EQ(newObjectUID(), 16777217u);
    level.append_attribute("master_uid") = 300;
    setMasterUid(readMasterUid(level));
    EXPECT_EQ(Thing().getUID(), 301u);
    EXPECT_EQ(getMasterUid(), 301u);
}

TEST(ObjectRegistry, idsAtTheTopOfTheRangeNeverLeadToTheId0OrToSharedIds) {
    openLogFile();
    // Loaded ids at the top: kept, shared ones renumbered below them, new ids after the others.
    setMasterUid(100);
    beginUidRegistration();
    auto a = std::make_unique<Thing>(4294967295u);
    auto b = std::make_unique<Thing>(4294967295u);
    auto c = std::make_unique<Thing>(4294967294u);
    auto d = std::make_unique<Thing>(1);
    auto e = std::make_unique<Thing>(500);
    BaseObject::registerUid();
    Thing made;
    const std::vector<ObjectUID> ids{a->getUID(), b->getUID(), c->getUID(),
                                     d->getUID(), e->getUID(), made.getUID()};
    const std::set<ObjectUID> distinct(ids.begin(), ids.end());
    EXPECT_EQ(distinct.size(), ids.size());
    EXPECT_EQ(distinct.count(0), 0u);
    EXPECT_EQ(c->getUID(), 4294967294u);
    EXPECT_EQ(made.getUID(), 503u);
    EXPECT_TRUE(
        testsupport::logHas("UID 4294967295 near the top of the id range: new ids continue below it"));

    // A saved counter at the top: the load takes it back to the highest id below the top band.
    setMasterUid(4294967000u);
    beginUidRegistration();
    auto f = std::make_unique<Thing>(1);
    auto g = std::make_unique<Thing>(2);
    auto h = std::make_unique<Thing>();
    BaseObject::registerUid();
    EXPECT_EQ(h->getUID(), 4294967001u);
    EXPECT_EQ(Thing().getUID(), 3u);
    EXPECT_TRUE(
        testsupport::logHas("Master UID 4294967001 near the top of the id range: new ids continue from 2"));

    // The counter passing the top during a load: the ids it gives again are renumbered.
    setMasterUid(4294967295u);
    beginUidRegistration();
    auto i = std::make_unique<Thing>(1);
    auto j = std::make_unique<Thing>();
    BaseObject::registerUid();
    EXPECT_NE(j->getUID(), 0u);
    EXPECT_NE(i->getUID(), j->getUID());
    const ObjectUID next = Thing().getUID();
    EXPECT_NE(next, 0u);
    EXPECT_NE(next, i->getUID());
    EXPECT_NE(next, j->getUID());

    // A counter at the top hands out 1 next, never 0.
    setMasterUid(4294967294u);
    EXPECT_EQ(newObjectUID(), 4294967295u);
    EXPECT_EQ(newObjectUID(), 1u);
    EXPECT_TRUE(testsupport::logHas("UID counter passed its top: new ids start again from 1"));
}

TEST(ObjectRegistry, idAttributesReadAsNumbersOrOldIdentifiers) {
    openLogFile();
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("o");
    auto read = [&](const char* text) {
        node.remove_attribute("u");
        node.append_attribute("u") = text;
        return readObjectUID(node, "u");
    };
    EXPECT_EQ(readObjectUID(node, "u"), 0u);
    EXPECT_EQ(read(""), 0u);
    EXPECT_EQ(read("0000000042"), 42u);
    EXPECT_EQ(read("4294967295"), 4294967295u);
    EXPECT_THROW(read("4294967296"), std::out_of_range);
    const std::string old = "0123456789ABCDEF0123456789ABCDEF";
    const ObjectUID mapped = read(old.c_str());
    EXPECT_NE(mapped, 0u);
    EXPECT_EQ(read(old.c_str()), mapped);
    EXPECT_NE(read("FEDCBA9876543210FEDCBA9876543210"), mapped);
    EXPECT_EQ(read("00000000000000000000000000000000"), 0u);
    // Eleven digits are not a number: a damaged old identifier.
    EXPECT_EQ(read("00000000042"), 0u);
    EXPECT_EQ(read("12ab"), 0u);
    EXPECT_TRUE(testsupport::logHas("Bad object id [12ab] in attribute u of node o"));
}

TEST(ObjectRegistry, anOldIdentifierKeepsItsIdAcrossLoads) {
    pugi::xml_document document;
    pugi::xml_node node = document.append_child("o");
    node.append_attribute("u") = "11111111111111111111111111111111";
    const ObjectUID first = readObjectUID(node, "u");
    resetMasterUid();
    EXPECT_EQ(readObjectUID(node, "u"), first);
}

TEST(ObjectRegistry, objectsDeletedDuringALoadAreForgotten) {
    openLogFile();
    beginUidRegistration();
    std::vector<std::unique_ptr<Thing>> things;
    for (int i = 0; i < 50; ++i)
        things.push_back(std::make_unique<Thing>(static_cast<ObjectUID>(1000 + i % 10)));
    // Every second object goes before the pass: the pass must not reach them.
    for (size_t i = 0; i < things.size(); i += 2)
        things[i].reset();
    BaseObject::registerUid();
    std::set<ObjectUID> ids;
    for (const auto& thing : things)
        if (thing)
            ids.insert(thing->getUID());
    EXPECT_EQ(ids.size(), 25u);
    EXPECT_EQ(getObjectRegistry().size(), 5u);
}

// Two lists filled on two threads, the second one first: the ids follow the numbering, the
// objects made with an id of their own or outside a scope keep theirs, and an object that ends
// before numbering leaves no gap.
TEST(ObjectRegistry, deferredIdsFollowTheNumberingNotTheMaking) {
    resetMasterUid();
    DeferredUids first, second;
    std::unique_ptr<Thing> a1, a2, b1, given, outside;
    std::thread([&] {
        const DeferredUids::Scope scope(second);
        b1 = std::make_unique<Thing>();
        Thing gone;
        given = std::make_unique<Thing>(500);
    }).join();
    std::thread([&] {
        const DeferredUids::Scope scope(first);
        a1 = std::make_unique<Thing>();
        {
            const DeferredUids::Scope inner(second);
            Thing(); // ends at once, inside the inner scope
        }
        a2 = std::make_unique<Thing>();
    }).join();
    outside = std::make_unique<Thing>();
    EXPECT_EQ(outside->getUID(), 1u);
    EXPECT_EQ(a1->getUID(), 0u);
    EXPECT_EQ(first.waiting(), 2u);
    EXPECT_EQ(second.waiting(), 1u);
    first.number();
    second.number();
    EXPECT_EQ(a1->getUID(), 2u);
    EXPECT_EQ(a2->getUID(), 3u);
    EXPECT_EQ(b1->getUID(), 4u);
    EXPECT_EQ(given->getUID(), 500u);
    EXPECT_EQ(newObjectUID(), 5u);
}

} // namespace
