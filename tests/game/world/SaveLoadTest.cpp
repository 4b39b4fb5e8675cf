// Save and load of the world objects: a loaded node is written back identically, and damaged
// nodes load as far as they go, with a clear log line where an id is unreadable.
#include "WorldTestSupport.h"

#include "tests/support/LogMessages.h"

#include <game/world/BuffList.h>
#include <game/world/GameObject.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

using namespace QNL;

namespace {

// A resource pile: game object part, storage and buffs in one node, as an owner writes them.
class SaveLoadPile : public GameObject, public BuffList {
public:
    SaveLoadPile() : GameObject(0, "") {}
    void load(const pugi::xml_node& node) override {
        GameObject::load(node);
        ResourceStorage::load(node);
        BuffList::load(node.child("buffs"));
    }
    void save(pugi::xml_node& node) const override {
        GameObject::save(node);
        ResourceStorage::save(node);
        if (!BuffList::isEmpty()) {
            pugi::xml_node buffs = node.append_child("buffs");
            BuffList::save(buffs);
        }
    }
};

class SaveLoadPlain : public BaseObject {
public:
    SaveLoadPlain() : BaseObject(0) {}
    std::string getLuaClassName() const override { return ""; }
    LuaMachine* getLuaMachine() const override { return nullptr; }
    int transforms = 0;
    void onTransform() override { ++transforms; }
};

std::string saveLoadRoundTrip(const std::function<std::unique_ptr<BaseObject>()>& make, const std::string& text) {
    pugi::xml_document in;
    std::unique_ptr<BaseObject> object = make();
    object->load(worldtest::parseNode(in, text));
    pugi::xml_document out;
    pugi::xml_node node = out.append_child(in.first_child().name());
    object->save(node);
    return worldtest::toText(node);
}

TEST(SaveLoad, everyObjectKindWritesBackWhatItRead) {
    worldtest::useTestConfig();
    auto plain = [] { return std::unique_ptr<BaseObject>(new SaveLoadPlain()); };
    auto storage = [] {
        struct S : ResourceStorage {
            S() : ResourceStorage(0, "") {}
            // Storage with its own position attributes, as buildings keep them.
            void load(const pugi::xml_node& n) override { BaseObject::load(n); ResourceStorage::load(n); }
            void save(pugi::xml_node& n) const override { BaseObject::save(n); ResourceStorage::save(n); }
        };
        return std::unique_ptr<BaseObject>(new S());
    };
    auto pile = [] { return std::unique_ptr<BaseObject>(new SaveLoadPile()); };
    const struct {
        std::function<std::unique_ptr<BaseObject>()> make;
        const char* node;
    } cases[] = {
        {plain, R"(<o x="0" y="0" u="1"/>)"},
        {plain, R"(<o x="12.25" y="-3.5" u="4294967295"/>)"},
        {plain, R"(<o x="0.100000001" y="1024.125" u="77"/>)"},
        {storage, R"(<s x="1" y="2" u="3"/>)"},
        {storage, R"(<s x="1" y="2" u="3"><strg><r n="bread" c="7"/><r n="wood" c="4294967295"/></strg></s>)"},
        {pile, R"(<p><gO x="5" y="6" u="9" st="0" s="0"/></p>)"},
        {pile, R"(<p><gO x="5" y="6" u="9" st="18446744073709551615" s="4294967295"/><strg><r n="stone" c="2"/></strg></p>)"},
        {pile, R"(<p><gO x="5" y="6" u="9" st="120" s="4"/><strg><r n="wood" c="1"/></strg><buffs><b t="5" n="joy"/><b t="0" n="feast"/></buffs></p>)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(saveLoadRoundTrip(c.make, c.node), c.node);
}

TEST(SaveLoad, loadMovesThroughSetPosAndKeepsAMissingIdAtZero) {
    openLogFile();
    SaveLoadPlain o;
    pugi::xml_document document;
    o.load(worldtest::parseNode(document, R"(<o x="3" y="4"/>)"));
    EXPECT_EQ(o.transforms, 1);
    EXPECT_EQ(o.getPos().y, 4.0f);
    EXPECT_EQ(o.getUID(), 0u);
    EXPECT_TRUE(testsupport::logHas("Object without UID in save node [o]"));
    o.setPos(1.0f, 1.0f);
    EXPECT_EQ(o.transforms, 2);
}

TEST(SaveLoad, damagedNodesLoadWhatTheyHoldAndLeaveTheDocumentWhole) {
    worldtest::useTestConfig();
    const char* document = R"(<level master_uid="500">)"
                           R"(<p><gO x="abc" u="oops" st="-5"/><strg><r n="wood" c="x"/><r/></strg></p>)"
                           R"(<p><gO x="1" y="2" u="12"/><strg><r n="wood" c="3"/></strg>)"
                           R"(</level>)";
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_string(document);
    // Cut off: the parser keeps what it read.
    EXPECT_FALSE(parsed);
    pugi::xml_node level = doc.child("level");
    EXPECT_EQ(readMasterUid(level), 500u);
    std::vector<std::unique_ptr<SaveLoadPile>> piles;
    for (const pugi::xml_node node : level.children("p")) {
        piles.push_back(std::make_unique<SaveLoadPile>());
        piles.back()->load(node);
    }
    ASSERT_EQ(piles.size(), 2u);
    EXPECT_EQ(piles[0]->getUID(), 0u);
    EXPECT_EQ(piles[0]->getPos().x, 0.0f);
    EXPECT_EQ(piles[0]->getResourceCount("wood"), 0u);
    EXPECT_EQ(piles[1]->getUID(), 12u);
    EXPECT_EQ(piles[1]->getResourceCount("wood"), 3u);
    EXPECT_TRUE(testsupport::logHas("Bad object id [oops] in attribute u of node gO"));
    // Nothing of the document was changed by the load.
    EXPECT_EQ(std::distance(level.children().begin(), level.children().end()), 2);
}

TEST(SaveLoad, aLoadWithDuplicateIdsEndsWithUniqueIdsAndFindsEveryReference) {
    const char* text = R"(<level><p><gO u="7"/></p><p><gO u="7"/></p><p><gO u="8"/></p><p><gO u="9"/></p></level>)";
    // The counter the load starts from: a save's "master_uid" may stand below its own ids
    // (damaged, or written after such a load), or the ids start again after a release. The
    // four piles take the counter's next four ids when they are made; the fresh ids come after
    // both those and every id of the load.
    const struct {
        uint32_t counter;
        std::set<ObjectUID> fresh;
        const char* what;
    } cases[] = {
        {0, {10, 11}, "ids started again"},
        {3, {10, 11}, "below the save's ids: the next two are 8 and 9"},
        {4, {10, 11}, "below the save's ids: the next one is 9"},
        {1000, {1005, 1006}, "above the save's ids"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openLogFile();
        pugi::xml_document doc;
        doc.load_string(text);
        setMasterUid(c.counter);
        beginUidRegistration();
        std::vector<std::unique_ptr<SaveLoadPile>> piles;
        for (const pugi::xml_node node : doc.child("level").children("p")) {
            piles.push_back(std::make_unique<SaveLoadPile>());
            piles.back()->load(node);
        }
        BaseObject::registerUid();
        std::map<ObjectUID, BaseObject*> byId;
        for (const auto& pile : piles)
            byId[pile->getUID()] = pile.get();
        EXPECT_EQ(byId.size(), piles.size());
        EXPECT_EQ(byId.count(0), 0u);
        EXPECT_EQ(getObjectRegistry(), (std::set<ObjectUID>{7}));
        // References to the ids that stayed are still found; the renumbered ones are known.
        EXPECT_EQ(byId.at(8), piles[2].get());
        EXPECT_EQ(byId.at(9), piles[3].get());
        EXPECT_EQ((std::set<ObjectUID>{piles[0]->getUID(), piles[1]->getUID()}), c.fresh);
        EXPECT_TRUE(isRegisteredObject(piles[0]->getUID()));
        EXPECT_TRUE(isRegisteredObject(piles[1]->getUID()));
        EXPECT_FALSE(isRegisteredObject(8));
        EXPECT_FALSE(isRegisteredObject(9));
        EXPECT_TRUE(testsupport::logHas("Duplicate UID detected: 7"));
        // An object made after the load takes none of the save's ids, the duplicate's aside.
        EXPECT_GT(newObjectUID(), 9u);
    }
}

} // namespace
