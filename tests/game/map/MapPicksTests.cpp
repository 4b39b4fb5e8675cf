// The map's hit tests: the one-object sphere and bone test (behind the origin included), the
// order of the live-object lists, the scripts' hit test down to terrain and water, the
// building test's reported point, the cursor box test and the cursor ray.
#include "tests/engine/scene/ModelFiles.h"
#include "tests/game/world/HitBoxBuilding.h"
#include "tests/game/world/LiveWorldTestSupport.h"

#include <engine/scene/Camera.h>
#include <engine/scene/PrefabManager.h>
#include <game/map/Hit.h>
#include <game/ui/LandscapePick.h>

#include <cmath>
#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

struct BoneCase {
    const char* name;
    D3DXVECTOR3 origin, end, centre;
    float radius;
    std::vector<D3DXVECTOR3> bones;
    bool hit;
    D3DXVECTOR3 point;
};

TEST(MapPicksGeometryTest, boneSpheresAnswerAsTheLiveObjectTestSays) {
    const D3DXVECTOR3 o(0.0f, 0.0f, 0.0f);
    const std::vector<BoneCase> cases = {
        {"origin inside the sphere hits at the origin, any way", {0.5f, 0, 0}, {9, 9, 9}, o, 1.0f, {}, true,
         {0.5f, 0, 0}},
        {"first bone sphere on the way", {-5, 0, 0}, {5, 0, 0}, o, 1.0f, {{0, 0, 0}, {0.5f, 0, 0}}, true,
         {-0.3f, 0, 0}},
        {"through the sphere, past every bone", {-5, 0, 0}, {5, 0, 0}, o, 1.0f, {{0, 0.8f, 0}}, false, {}},
        {"no bones", {-5, 0, 0}, {5, 0, 0}, o, 1.0f, {}, false, {}},
        {"segment ends before the sphere", {-5, 0, 0}, {-4.5f, 0, 0}, o, 1.0f, {{0, 0, 0}}, false, {}},
        {"sphere behind the origin", {5, 0, 0}, {10, 0, 0}, o, 1.0f, {{0, 0, 0}}, false, {}},
        {"bone behind the origin passed over", {-3, 0, 0}, {3, 0, 0}, o, 2.0f, {{-3.5f, 0, 0}, {1, 0, 0}}, true,
         {0.7f, 0, 0}},
        {"origin inside a bone sphere hits its far side", {-3, 0, 0}, {3, 0, 0}, o, 2.0f, {{-3.2f, 0, 0}}, true,
         {-2.9f, 0, 0}},
    };
    for (const BoneCase& c : cases) {
        SCOPED_TRACE(c.name);
        const D3DXVECTOR3 d = c.end - c.origin;
        D3DXVECTOR3 point(99, 99, 99);
        const bool hit = rayHitsBoneSpheres(c.origin, c.end, c.centre, c.radius, static_cast<int>(c.bones.size()),
                                            [&c](int i) { return c.bones[static_cast<size_t>(i)]; },
                                            d.x * d.x + d.y * d.y + d.z * d.z, point);
        ASSERT_EQ(hit, c.hit);
        if (hit) {
            EXPECT_NEAR(point.x, c.point.x, 1e-5f);
            EXPECT_NEAR(point.y, c.point.y, 1e-5f);
            EXPECT_NEAR(point.z, c.point.z, 1e-5f);
        }
    }
}

TEST(MapPicksGeometryTest, boxRayGivesTheEntryOrFromInsideTheExit) {
    const D3DXVECTOR3 low(-1, 0, -1), high(1, 2, 1);
    struct Case {
        D3DXVECTOR3 origin, direction;
        bool hit;
        D3DXVECTOR3 point;
    };
    const Case cases[] = {
        {{-5, 1, 0}, {1, 0, 0}, true, {-1, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, true, {1, 1, 0}},
        {{5, 1, 0}, {1, 0, 0}, false, {}},
        {{-5, 3, 0}, {1, 0, 0}, false, {}},
        {{0, 10, 0}, {0, -1, 0}, true, {0, 2, 0}},
    };
    for (const Case& c : cases) {
        D3DXVECTOR3 point;
        ASSERT_EQ(rayIntersectsBox(c.origin, c.direction, low, high, point), c.hit);
        if (c.hit) {
            EXPECT_FLOAT_EQ(point.x, c.point.x);
            EXPECT_FLOAT_EQ(point.y, c.point.y);
            EXPECT_FLOAT_EQ(point.z, c.point.z);
        }
    }
}

TEST(MapPicksGeometryTest, cursorRayStartsAtTheEyeThroughTheScreenPoint) {
    Camera camera;
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, 1.0f, 2.0f, 0.5f, 500.0f);
    camera.lookAt(D3DXVECTOR3(10, 20, 10), D3DXVECTOR3(10, 0, 11), D3DXVECTOR3(0, 1, 0));
    camera.setProjection(projection);
    D3DXVECTOR3 eye, direction;
    cursorRay(camera, 400.0f, 300.0f, 800.0f, 600.0f, eye, direction);
    EXPECT_FLOAT_EQ(eye.x, 10.0f);
    EXPECT_FLOAT_EQ(eye.y, 20.0f);
    const D3DXVECTOR3 toTarget = D3DXVECTOR3(0, -20, 1) / std::sqrt(401.0f);
    EXPECT_NEAR(direction.x, toTarget.x, 1e-4f);
    EXPECT_NEAR(direction.y, toTarget.y, 1e-4f);
    EXPECT_NEAR(direction.z, toTarget.z, 1e-4f);
}

class MapPicksTest : public LiveWorldTest {
protected:
    MapPicksTest() {
        std::vector<float>& heights = map().getHeightMap().getHeights();
        std::fill(heights.begin(), heights.end(), 2.0f);
        wildKind = makeKind("deer", "WildAnimal", true);
        homeKind = makeKind("cow", "Livestock", false);
    }
    ~MapPicksTest() override { releaseWorld(); }

    GameMap& map() { return *GameMap::getInstance(); }

    // An animal on the map whose posed root bone stands at (x, 0, z) and head bone 1 higher
    // (a segment at height 0.1 meets the root's sphere).
    std::shared_ptr<Animal> posedAnimal(const AnimalConfig& kind, float x, float z) {
        std::shared_ptr<Animal> animal = makeAnimal(kind, x, z, 5, true);
        pose(*animal, x, z);
        map().insertAnimal(animal);
        return animal;
    }

    static void pose(LiveObject& object, float x, float z) {
        const std::shared_ptr<SkeletalCharacter>& character = object.getCharacter();
        ASSERT_TRUE(character);
        D3DXMATRIX world(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 0, z, 1);
        character->setTransform(world);
        character->update(0.0f);
        ASSERT_TRUE(character->updatePose());
    }

    AnimalConfig wildKind, homeKind;
};

TEST_F(MapPicksTest, theFirstAnimalOfTheListsIsHitNotTheNearest) {
    // Lower UID farther along the ray.
    const std::shared_ptr<Animal> far = posedAnimal(wildKind, 30.0f, 10.0f);
    const std::shared_ptr<Animal> near = posedAnimal(wildKind, 20.0f, 10.0f);
    ASSERT_LT(far->getUID(), near->getUID());
    Hit hit;
    ASSERT_TRUE(map().hitTestLiveObjects(D3DXVECTOR3(5, 0.1f, 10), D3DXVECTOR3(40, 0.1f, 10), hit, 255));
    EXPECT_EQ(hit.getType(), HIT_LIVEOBJECT);
    EXPECT_EQ(hit.getLiveObject(), far.get());
    EXPECT_EQ(hit.getBuilding(), nullptr);

    far->setVisible(false);
    ASSERT_TRUE(map().hitTestLiveObjects(D3DXVECTOR3(5, 0.1f, 10), D3DXVECTOR3(40, 0.1f, 10), hit, 255));
    EXPECT_EQ(hit.getLiveObject(), near.get());

    // Both stand behind this segment's origin, within its length: no hit.
    Hit untouched;
    EXPECT_FALSE(map().hitTestLiveObjects(D3DXVECTOR3(45, 0.1f, 10), D3DXVECTOR3(60, 0.1f, 10), untouched, 255));
    EXPECT_EQ(untouched.getType(), HIT_NONE);
}

TEST_F(MapPicksTest, theScriptHitTestSkipsDomesticAnimalsAndCitizens) {
    const std::shared_ptr<Animal> cow = posedAnimal(homeKind, 20.0f, 10.0f);
    Hit hit;
    ASSERT_TRUE(map().hitTestLiveObjects(D3DXVECTOR3(5, 0.1f, 10), D3DXVECTOR3(40, 0.1f, 10), hit, 2));
    EXPECT_EQ(hit.getLiveObject(), cow.get());
    EXPECT_FALSE(map().hitTestLiveObjects(D3DXVECTOR3(5, 0.1f, 10), D3DXVECTOR3(40, 0.1f, 10), hit, 12));
    // The segment stays above the ground (2) and ends in the air: nothing at all.
    EXPECT_EQ(map().hitTest(D3DXVECTOR3(5, 2.5f, 10), D3DXVECTOR3(40, 2.5f, 10)).getType(), HIT_NONE);
}

TEST_F(MapPicksTest, terrainThenWaterThenNothing) {
    struct Case {
        D3DXVECTOR3 origin, end;
        int32_t type;
        D3DXVECTOR3 point;
    };
    const Case cases[] = {
        {{10, 10, 10}, {10, -5, 10}, HIT_LANDSCAPE, {10, 2, 10}},
        {{-100, 10, -100}, {-100, -1.5f, -100}, HIT_WATER, {-100, -1.5f, -100}},
        {{-100, 10, -100}, {-100, -1.0f, -100}, HIT_NONE, {}},
    };
    for (const Case& c : cases) {
        const Hit hit = map().hitTest(c.origin, c.end, true, true);
        ASSERT_EQ(hit.getType(), c.type);
        EXPECT_EQ(hit.getBuilding(), nullptr);
        EXPECT_EQ(hit.getLiveObject(), nullptr);
        if (c.type != HIT_NONE) {
            EXPECT_NEAR(hit.getPoint().x, c.point.x, 1e-4f);
            EXPECT_NEAR(hit.getPoint().y, c.point.y, 1e-4f);
            EXPECT_NEAR(hit.getPoint().z, c.point.z, 1e-4f);
        }
    }
}

TEST_F(MapPicksTest, aBuildingHitReportsTheSegmentEndAndOnlyBuiltTargetsCount) {
    BuildingConfig target;
    target.name = "hall";
    BuildingConfig ignored = target;
    ignored.damageIgnore = true;
    auto makeBuilding = [this](const BuildingConfig* config, unsigned state) {
        auto building = std::make_shared<HitBoxBuilding>(config);
        building->setPos(D3DXVECTOR2(20.0f, 20.0f));
        building->setCurrentState(state);
        map().addBuilding(building);
        return building;
    };
    makeBuilding(&ignored, BUILDING_BUILT);
    makeBuilding(nullptr, BUILDING_BUILT);
    makeBuilding(&target, 3);
    const D3DXVECTOR3 origin(10, 3, 20), end(30, 3, 20);
    Hit hit;
    EXPECT_FALSE(map().hitTestBuildings(origin, end, hit));
    const std::shared_ptr<HitBoxBuilding> built = makeBuilding(&target, BUILDING_BUILT);
    ASSERT_TRUE(map().hitTestBuildings(origin, end, hit));
    EXPECT_EQ(hit.getBuilding(), built.get());
    EXPECT_EQ(hit.getLiveObject(), nullptr);
    EXPECT_FLOAT_EQ(hit.getPoint().x, 30.0f);
    EXPECT_FLOAT_EQ(hit.getPoint().z, 20.0f);
    // The scripts' test reports it before the terrain under it.
    EXPECT_EQ(map().hitTest(D3DXVECTOR3(20, 10, 20), D3DXVECTOR3(20, -5, 20)).getBuilding(), built.get());
    EXPECT_EQ(map().hitTest(D3DXVECTOR3(20, 10, 20), D3DXVECTOR3(20, -5, 20), true, false).getType(), HIT_LANDSCAPE);
}

TEST_F(MapPicksTest, theSegmentPicksTheBuildingWhoseMeshItMeetsFirst) {
    // A wall 4 high and 4 wide in the plane x = 0 of its model, facing -x.
    test::writeFile("models/wall.mdl",
                    scenetest::modelFile(512, {scenetest::triangle({0, 0, -2}, {0, 0, 2}, {0, 4, -2}),
                                               scenetest::triangle({0, 0, 2}, {0, 4, 2}, {0, 4, -2})}));
    RefPtr<TriMesh> wall(new TriMesh());
    ASSERT_TRUE(wall->Load(L"models/wall.mdl"));
    PrefabManager::getInstance()->setMeshMaker([wall](const std::wstring& name) {
        return name == L"models/wall.prefab" ? wall : scenetest::boxMesh(D3DXVECTOR3(-1, -1, -1), D3DXVECTOR3(1, 1, 1));
    });
    // The farther building comes first in the list: the nearest mesh wins all the same.
    std::vector<std::shared_ptr<LiveTestBuilding>> walls;
    for (float x : {30.0f, 20.0f}) {
        auto building = std::make_shared<LiveTestBuilding>();
        building->sceneHandle = map().loadPrefab(std::wstring(L"models/wall.prefab"), D3DXVECTOR3(x, 0, 10));
        ASSERT_TRUE(building->sceneHandle.isValid());
        map().addBuilding(building);
        walls.push_back(building);
    }
    struct Case {
        D3DXVECTOR3 origin, end;
        Building* picked;
        D3DXVECTOR3 point;
    };
    const Case cases[] = {
        {{5, 1, 10}, {40, 1, 10}, walls[1].get(), {20, 1, 10}},
        {{25, 3, 11}, {40, 3, 11}, walls[0].get(), {30, 3, 11}},
        {{5, 1, 20}, {40, 1, 20}, nullptr, {}},
        {{5, 1, 10}, {15, 1, 10}, nullptr, {}},
    };
    for (const Case& c : cases) {
        D3DXVECTOR3 point(-7, -7, -7);
        EXPECT_EQ(map().pickBuildingOnSegment(c.origin, c.end, point), c.picked);
        const D3DXVECTOR3 expected = c.picked ? c.point : D3DXVECTOR3(-7, -7, -7);
        EXPECT_NEAR(point.x, expected.x, 1e-4f);
        EXPECT_NEAR(point.y, expected.y, 1e-4f);
        EXPECT_NEAR(point.z, expected.z, 1e-4f);
    }
}

TEST_F(MapPicksTest, withoutAMainViewTheCursorPicksNothing) {
    float distance = 0.0f;
    EXPECT_EQ(map().getLiveObjectUnderCursor(&distance), nullptr);
    EXPECT_EQ(distance, 3.4028235e38f);
    EXPECT_EQ(map().getBuildingUnderCursor(&distance), nullptr);
    EXPECT_EQ(distance, 3.4028235e38f);
}

} // namespace
