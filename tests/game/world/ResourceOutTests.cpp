// Resource piles on the ground: the model of the first resource and its growth, piles without
// ground or contents, their life through the map's steps, the holder link, their part of the
// level document (round trip and damaged nodes) and the scripts' view of a pile.
#include "LiveWorldTestSupport.h"
#include "tests/support/LevelDocuments.h"
#include "tests/support/ScenePrefabs.h"
#include "WorldTestSupport.h"
#include "tests/support/LandscapeTestSupport.h"
#include "tests/support/NavigationTestSupport.h"
#include "tests/support/DisastersMode.h"

#include <game/app/CrashReporter.h>
#include <game/config/ResourceConfig.h>
#include <game/world/ResourceOut.h>

#include <engine/lua/LuaStackValue.h>

#include <cmath>
#include <utility>
#include <vector>

using namespace QNL;

namespace {

// Land up to x = 40 stands 2 units high, the rest is sea (-1).
std::vector<float> pileTestHeights() {
    std::vector<float> heights(65 * 65);
    for (size_t y = 0; y < 65; ++y)
        for (size_t x = 0; x < 65; ++x)
            heights[x + y * 65] = x <= 40 ? 2.0f : -1.0f;
    return heights;
}

size_t resourceOutBrushCount(const Scene& scene) {
    return testsupport::brushCount(scene);
}

class ResourceOutTest : public livetest::LiveWorldTest {
protected:
    ResourceOutTest() {
        GameConfig* config = GameConfig::getInstance();
        savedResources = config->resourceCfgs;
        resource("stone", L"models/stone.prefab");
        resource("bread", L"models/bread.prefab");
        resource("berries", L"models/berries.prefab");
        resource("wood", L"");
        config->resourceCfgs = &resources;
        scenePrefabs.sizes = {{L"models/stone.prefab", 2.0f}, {L"models/bread.prefab", 3.0f},
                              {L"models/berries.prefab", 4.0f}};
        testsupport::setLandHeights(65, pileTestHeights());
        testsupport::buildMapNavigation();
    }

    ~ResourceOutTest() override {
        GameConfig::getInstance()->resourceCfgs = savedResources;
    }

    void resource(const std::string& name, const std::wstring& prefab) {
        ResourceConfig& config = resources[name];
        config.name = name;
        config.weight = 1;
        config.prefab = prefab;
    }

    GameMap& map() { return *GameMap::getInstance(); }

    D3DXMATRIX pileMatrix(const ResourceOut& pile) {
        return pile.getBrush().getWorldMatrix();
    }

    // The uniform scale of the pile's model and its height.
    void expectScale(const ResourceOut& pile, float scale, const char* when) {
        ASSERT_TRUE(pile.getBrush().isValid()) << when;
        const D3DXMATRIX m = pileMatrix(pile);
        EXPECT_FLOAT_EQ(m._11, scale) << when;
        EXPECT_FLOAT_EQ(m._22, scale) << when;
        EXPECT_FLOAT_EQ(m._33, scale) << when;
        EXPECT_FLOAT_EQ(m._42, pile.getGroundPos().y + scale - 1.0f) << when;
        EXPECT_FLOAT_EQ(m._41, pile.getPos().x) << when;
        EXPECT_FLOAT_EQ(m._43, pile.getPos().y) << when;
    }

    float modelSize(const ResourceOut& pile) { return pile.getBrush().getModelSize(); }

    ResourceCfgs resources;
    ResourceCfgs* savedResources = nullptr;
    // A tornado that a step may start brings a model of its own into the scene.
    testsupport::DisastersMode noDisasters{false};
};

TEST_F(ResourceOutTest, aPileGrowsInDuringItsFirstHalfSecondAndThenKeepsItsSize) {
    auto pile = ResourceOut::create(D3DXVECTOR2(10.0f, 12.0f), {{"stone", 3}});
    EXPECT_FLOAT_EQ(pile->getGroundPos().y, 2.0f);
    expectScale(*pile, 0.0f, "new");
    pile->update(125, 0);
    expectScale(*pile, 0.5f, "125 ms");
    // At exactly 500 ms nothing is recomputed; the next step past it is.
    pile->update(375, 0);
    expectScale(*pile, 0.5f, "500 ms");
    EXPECT_EQ(pile->getGrowthTime(), 125u);
    pile->update(1, 0);
    expectScale(*pile, 1.0f, "501 ms");
    // Grown: later steps leave the model alone.
    const D3DXMATRIX moved(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 7, 7, 1);
    pile->getBrush().setTransform(moved);
    pile->update(1000, 0);
    EXPECT_FLOAT_EQ(pileMatrix(*pile)._41, 7.0f);
    EXPECT_EQ(pile->getGrowthTime(), 501u);
}

TEST_F(ResourceOutTest, theModelShowsTheFirstStoredResourceInNameOrderUntilThePileMoves) {
    auto pile = ResourceOut::create(D3DXVECTOR2(10.0f, 10.0f), {{"berries", 0}, {"stone", 2}, {"wood", 1}});
    EXPECT_FLOAT_EQ(modelSize(*pile), 2.0f) << "stone: berries have none";
    pile->deposit({{"bread", 1}});
    EXPECT_FLOAT_EQ(modelSize(*pile), 2.0f) << "deposits keep the model";
    pile->setPos(11.0f, 10.0f);
    EXPECT_FLOAT_EQ(modelSize(*pile), 3.0f) << "moved: bread comes first";
    EXPECT_EQ(resourceOutBrushCount(map().getScene()), 1u) << "the old model is gone";
    // A resource without a prefab: no model, but the pile stays a storage.
    auto plain = ResourceOut::create(D3DXVECTOR2(10.0f, 10.0f), {{"wood", 4}});
    EXPECT_FALSE(plain->getBrush().isValid());
    EXPECT_EQ(plain->getResourceCount("wood"), 4u);
    EXPECT_TRUE(plain->deposit({{"stone", 1}}));
    EXPECT_EQ(plain->getCapacity(), ResourceStorage::defaultCapacity);
    EXPECT_TRUE(plain->acceptResourceType("anything"));
}

TEST_F(ResourceOutTest, pilesWithoutGroundOrContentsAreEmptiedAndLeaveAtTheirFirstStep) {
    const struct {
        D3DXVECTOR2 at;
        ResourceList amounts;
        const char* what;
    } cases[] = {
        {D3DXVECTOR2(50.0f, 10.0f), {{"stone", 2}}, "sea"},
        {D3DXVECTOR2(-3.0f, 10.0f), {{"stone", 2}}, "off the land"},
        {D3DXVECTOR2(10.0f, 70.0f), {{"stone", 2}}, "past the land"},
        {D3DXVECTOR2(10.0f, 10.0f), {}, "no amounts"},
        {D3DXVECTOR2(10.0f, 10.0f), {{"stone", 0}, {"bread", 0}}, "zero amounts"},
    };
    auto kept = ResourceOut::create(D3DXVECTOR2(10.0f, 10.0f), {{"stone", 1}});
    map().insertResourceOut(kept);
    for (const auto& c : cases) {
        auto pile = ResourceOut::create(c.at, c.amounts);
        EXPECT_TRUE(pile->isStorageEmpty()) << c.what;
        EXPECT_FALSE(pile->getBrush().isValid()) << c.what;
        map().insertResourceOut(pile);
    }
    ASSERT_EQ(map().getResourceOuts().size(), 6u);
    gameUpdate(16, 16);
    ASSERT_EQ(map().getResourceOuts().size(), 1u);
    EXPECT_EQ(map().getResourceOuts().front(), kept);
}

TEST_F(ResourceOutTest, theNavigationQuadDecidesWhereThereIsGround) {
    testsupport::setNavigationCells({{30, 10}}, false);
    auto onQuad = ResourceOut::create(D3DXVECTOR2(10.0f, 10.0f), {{"stone", 1}});
    auto offQuad = ResourceOut::create(D3DXVECTOR2(30.0f, 10.0f), {{"stone", 1}});
    EXPECT_FALSE(onQuad->isStorageEmpty());
    EXPECT_FLOAT_EQ(onQuad->getGroundPos().y, 2.0f);
    EXPECT_TRUE(offQuad->isStorageEmpty()) << "land, but a blocked cell";
    EXPECT_FALSE(offQuad->getBrush().isValid());
}

TEST_F(ResourceOutTest, aPileLivesFromItsQueueToItsLastOwner) {
    const int64_t before = ResourceOut::getLiveCount();
    // Models of objects that earlier cases of the program left in the shared scene.
    const size_t brushesBefore = resourceOutBrushCount(map().getScene());
    std::weak_ptr<ResourceOut> watch;
    {
        auto pile = ResourceOut::create(D3DXVECTOR2(10.0f, 10.0f), {{"stone", 2}});
        EXPECT_EQ(ResourceOut::getLiveCount(), before + 1);
        EXPECT_EQ(pile->shared_from_this(), pile);
        watch = pile;
        EventSystem::getInstance()->takeAll();
        map().queueResourceOut(pile, 0);
        EXPECT_TRUE(map().getResourceOuts().empty()) << "only the step adds it";
        gameUpdate(16, 16);
        ASSERT_EQ(map().findResourceOut(pile->getUID()), pile);
        size_t announced = 0;
        for (const auto& event : EventSystem::getInstance()->takeAll())
            announced += event.id == 8 && event.text == "new_map_object" && event.uid == pile->getUID() ? 1 : 0;
        EXPECT_EQ(announced, 1u);
        gameUpdate(16, 16);
        EXPECT_EQ(map().findResourceOut(pile->getUID()), pile) << "a stocked pile stays";
        EXPECT_TRUE(pile->retrieve({{"stone", 2}}));
        // Every step of an empty pile queues it again; the removal takes it once.
        pile->update(16, 0);
        pile->update(16, 0);
        gameUpdate(16, 16);
        EXPECT_EQ(map().findResourceOut(pile->getUID()), nullptr);
        EXPECT_TRUE(map().getResourceOuts().empty());
        EXPECT_TRUE(pile->getBrush().isValid()) << "the model goes with the last owner";
    }
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(ResourceOut::getLiveCount(), before);
    auto counted = ResourceOut::create(D3DXVECTOR2(10.0f, 10.0f), {});
    EXPECT_NE(crashDiagnosticsText().find("\n\tresource out:" + std::to_string(before + 1) + "\n\tpath object:"),
              std::string::npos);
    counted.reset();
    EXPECT_EQ(resourceOutBrushCount(map().getScene()), brushesBefore);
}

TEST_F(ResourceOutTest, aQueuedPileGoesToItsHolderBuildingOrToTheFreePiles) {
    auto house = makeHouse(20.0f, 20.0f);
    auto toHouse = ResourceOut::create(D3DXVECTOR2(10.0f, 10.0f), {{"stone", 1}});
    toHouse->holderUID = house->getUID();
    auto orphan = ResourceOut::create(D3DXVECTOR2(11.0f, 10.0f), {{"stone", 1}});
    orphan->holderUID = house->getUID() + 1000;
    auto carried = ResourceOut::create(D3DXVECTOR2(12.0f, 10.0f), {{"stone", 1}});
    map().queueResourceOut(toHouse, 0);
    map().queueResourceOut(orphan, 0);
    map().queueResourceOut(carried, 77);
    gameUpdate(16, 16);
    EXPECT_EQ(map().getResourceOuts().size(), 3u);
    EXPECT_EQ(house->getWaitingStorages(), std::vector<uint32_t>{toHouse->getUID()});
    EXPECT_EQ(map().freeResourceOuts, std::vector<ObjectUID>{orphan->getUID()});
    EXPECT_EQ(map().holderReservations,
              (std::vector<std::pair<ObjectUID, ObjectUID>>{{carried->getUID(), 77u}}));
    // Handed back twice, each pile is held once.
    map().addResourceOutToFreeQueue(toHouse);
    map().addResourceOutToFreeQueue(orphan);
    EXPECT_EQ(house->getWaitingStorages().size(), 1u);
    EXPECT_EQ(map().freeResourceOuts.size(), 1u);
}

TEST_F(ResourceOutTest, aHolderHasAStorageWhileItsPileExistsAndAReservationOfAGonePileIsDropped) {
    auto carried = ResourceOut::create(D3DXVECTOR2(12.0f, 10.0f), {{"stone", 1}});
    map().queueResourceOut(carried, 77);
    gameUpdate(16, 16);
    map().reserveHolderTransportStorage(carried->getUID() + 1000, 78);
    map().reserveHolderTransportStorage(carried->getUID(), 79);
    using Reservations = std::vector<std::pair<ObjectUID, ObjectUID>>;
    const Reservations all = map().holderReservations;
    EXPECT_TRUE(map().hasHolderTransportStorage(77));
    EXPECT_FALSE(map().hasHolderTransportStorage(80)) << "no reservation";
    EXPECT_EQ(map().holderReservations, all);
    EXPECT_FALSE(map().hasHolderTransportStorage(78)) << "its pile does not exist";
    EXPECT_EQ(map().holderReservations, (Reservations{{carried->getUID(), 77u}, {carried->getUID(), 79u}}))
        << "dropped, the others in order";
    EXPECT_TRUE(map().hasHolderTransportStorage(79));
    EXPECT_EQ(map().getHolderTransportStorage(79), carried);
}

TEST_F(ResourceOutTest, pilesComeBackFromTheLevelDocumentWithTheirHolderAndAge) {
    auto held = ResourceOut::create(D3DXVECTOR2(10.0f, 10.0f), {{"stone", 3}, {"bread", 2}});
    held->holderUID = 4321;
    held->update(800, 0);
    auto loose = ResourceOut::create(D3DXVECTOR2(20.0f, 30.0f), {{"bread", 1}});
    map().insertResourceOut(held);
    map().insertResourceOut(loose);
    const ObjectUID heldUid = held->getUID(), looseUid = loose->getUID();
    testsupport::SavedLevel saved;
    testsupport::saveLevelDocuments(map(), saved);
    const pugi::xml_node section = saved.level.child("resourcesOut");
    ASSERT_EQ(std::distance(section.children("r").begin(), section.children("r").end()), 2);
    EXPECT_STREQ(section.first_child().attribute("holder_uid").as_string(), "4321");
    EXPECT_TRUE(section.last_child().attribute("holder_uid").empty()) << "no holder, no attribute";
    EXPECT_EQ(section.first_child().child("gO").attribute("st").as_uint(), 800u);
    const std::string written = worldtest::toText(section);

    held.reset();
    loose.reset();
    GameMap::destroyInstance();
    testsupport::setLandHeights(65, pileTestHeights());
    testsupport::buildMapNavigation();
    scenePrefabs.sizes = {{L"models/stone.prefab", 2.0f}, {L"models/bread.prefab", 3.0f}};
    EventSystem::getInstance()->takeAll();
    testsupport::loadSavedSections(map(), saved);
    ASSERT_EQ(map().getResourceOuts().size(), 2u);
    held = map().findResourceOut(heldUid);
    loose = map().findResourceOut(looseUid);
    ASSERT_TRUE(held && loose);
    EXPECT_EQ(held->holderUID, 4321u);
    EXPECT_EQ(loose->holderUID, 0u);
    EXPECT_EQ(held->getTimeInState(), 800u);
    EXPECT_EQ(held->getResourceCount("stone"), 3u);
    EXPECT_EQ(held->getResourceCount("bread"), 2u);
    EXPECT_FLOAT_EQ(modelSize(*held), 3.0f);
    expectScale(*held, 1.0f, "loaded past 500 ms");
    expectScale(*loose, 0.0f, "loaded at 0 ms");
    EXPECT_FLOAT_EQ(loose->getPos().y, 30.0f);
    size_t announced = 0;
    for (const auto& event : EventSystem::getInstance()->takeAll())
        announced += event.id == 8 ? 1 : 0;
    EXPECT_EQ(announced, 2u);
    testsupport::SavedLevel again;
    testsupport::saveLevelDocuments(map(), again);
    EXPECT_EQ(worldtest::toText(again.level.child("resourcesOut")), written);
}

TEST_F(ResourceOutTest, damagedPileNodesAreLoggedAndTheRestLoads) {
    pugi::xml_document document;
    pugi::xml_node level = worldtest::parseNode(document, R"(<level><resourcesOut>
        <r><gO x="10" y="10" u="5000" st="0" s="0"/><strg><r n="stone" c="2"/><r n="gold" c="9"/></strg></r>
        <r><strg><r n="stone" c="1"/></strg></r>
        <r><gO x="10" y="11" u="9999999999"/><strg><r n="stone" c="1"/></strg></r>
        <r holder_uid=""><gO x="12" y="10" u="5001"/><strg><r n="stone" c="1"/></strg></r>
        <r holder_uid="lots"><gO x="12" y="12" u="5002"/><strg><r n="stone" c="1"/></strg></r>
        <r><gO x="nan" y="10" u="5003"/><strg><r n="stone" c="lots"/></strg></r>
    </resourcesOut></level>)");
    map().loadResourceOuts(level);
    const ObjectList<ResourceOut>& piles = map().getResourceOuts();
    ASSERT_EQ(piles.size(), 4u);
    const std::shared_ptr<ResourceOut> first = map().findResourceOut(5000);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getResources(), (ResourceList{{"stone", 2}}));
    EXPECT_TRUE(testsupport::logHas("Unknown resource [gold] in resource pile [5000]: left out"));
    EXPECT_TRUE(testsupport::logHas("Resource pile without \"gO\" in save: skipped"));
    EXPECT_TRUE(testsupport::logContains("Bad resource pile [9999999999] in save: skipped"));
    for (const ObjectUID uid : {5001u, 5002u}) {
        ASSERT_TRUE(map().findResourceOut(uid)) << uid;
        EXPECT_EQ(map().findResourceOut(uid)->holderUID, 0u) << uid;
    }
    ASSERT_TRUE(map().findResourceOut(5003));
    EXPECT_TRUE(map().findResourceOut(5003)->isStorageEmpty());
    gameUpdate(16, 16);
    EXPECT_EQ(map().getResourceOuts().size(), 3u) << "the empty one leaves";
}

TEST_F(ResourceOutTest, scriptsSeeAPileAsAStorageOfClassResourceOut) {
    auto pile = ResourceOut::create(D3DXVECTOR2(10.0f, 10.0f), {{"stone", 2}});
    lua_State* L = GameLuaMachine::getInstance()->getMainState();
    {
        LuaMutexGuard lock(L);
        luaPush(L, static_cast<const ILuaClass*>(pile.get()));
        lua_setglobal(L, "pile");
    }
    EXPECT_EQ(worldtest::scriptGlobal("pile:getFirstResource() .. pile:getResourceCount('stone')"), "stone2");
    EXPECT_EQ(worldtest::scriptGlobal("pile:getUID()"), std::to_string(pile->getUID()));
    EXPECT_EQ(worldtest::scriptGlobal("pile:retrieveResource('stone', 2)"), "true");
    EXPECT_TRUE(pile->isStorageEmpty());
    EXPECT_EQ(worldtest::scriptGlobal("tolua.type(pile)"), "ResourceOut");
    GameLuaMachine::getInstance()->doString("pile = nil");
}

} // namespace
