// The map's light list: UIDs from the shared counter in list order, removal by UID, and lights
// attached to brushes following them.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/map/LightObject.h>

#include <vector>

using namespace QNL;
using namespace QNL::livetest;

namespace {

class MapLightsTest : public LiveWorldTest {
protected:
    GameMap& map() { return *GameMap::getInstance(); }

    std::vector<ObjectUID> listed() {
        std::vector<ObjectUID> out;
        map().visitLights([&out](const LightObject& light) { out.push_back(light.getUID()); });
        return out;
    }

    ObjectUID addPlain() { return map().addLight(D3DXVECTOR3(1, 2, 3), 4.0f, D3DXVECTOR3(0.5f, 0.25f, 1), 2); }
};

TEST_F(MapLightsTest, newLightsTakeTheSharedCounterAndKeepUidOrder) {
    const ObjectUID before = newObjectUID();
    const ObjectUID first = addPlain();
    const ObjectUID second = addPlain();
    const ObjectUID after = newObjectUID();
    EXPECT_LT(before, first);
    EXPECT_LT(first, second);
    EXPECT_LT(second, after);
    EXPECT_EQ(listed(), (std::vector<ObjectUID>{first, second}));
    const LightObject* light = map().getLight(first);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->position, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(light->radius, 4.0f);
    EXPECT_EQ(light->colour, D3DXVECTOR3(0.5f, 0.25f, 1));
    EXPECT_EQ(light->parameter, 2);
    EXPECT_EQ(light->time, 0u);
    EXPECT_EQ(light->getAttachment(), nullptr);
}

TEST_F(MapLightsTest, removalTakesOnlyTheNamedLightOnce) {
    const ObjectUID a = addPlain();
    const ObjectUID b = addPlain();
    EXPECT_FALSE(map().removeLight(b + 1000));
    EXPECT_EQ(listed(), (std::vector<ObjectUID>{a, b}));
    EXPECT_TRUE(map().removeLight(a));
    EXPECT_FALSE(map().removeLight(a));
    EXPECT_EQ(listed(), (std::vector<ObjectUID>{b}));
    EXPECT_EQ(map().getLight(a), nullptr);
}

TEST_F(MapLightsTest, anAttachedLightFollowsTheLatestBrushItWasGiven) {
    const ObjectUID uid = addPlain();
    const BrushHandle first = map().loadPrefab(std::wstring(L"models/lamp.prefab"), D3DXVECTOR3(10, 0, 10));
    const BrushHandle second = map().loadPrefab(std::wstring(L"models/lamp.prefab"), D3DXVECTOR3(20, 0, 30));
    ASSERT_TRUE(first.isValid());
    ASSERT_TRUE(second.isValid());
    EXPECT_FALSE(map().attachLight(uid + 1000, first, D3DXVECTOR3(0, 1, 0)));
    ASSERT_TRUE(map().attachLight(uid, first, D3DXVECTOR3(0, 1, 0)));
    ASSERT_TRUE(map().attachLight(uid, second, D3DXVECTOR3(0, 2, 0)));
    const LightAttachment* attachment = map().getLight(uid)->getAttachment();
    ASSERT_NE(attachment, nullptr);
    EXPECT_EQ(attachment->brush.id, second.id);
    EXPECT_EQ(attachment->offset, D3DXVECTOR3(0, 2, 0));

    // The brush moves; the light follows at its offset.
    second.setTransform(D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 40, 5, 50, 1));
    map().updateAttachedLights();
    EXPECT_EQ(map().getLight(uid)->position, D3DXVECTOR3(40, 7, 50));
    // A light without an attachment stays where it was put.
    const ObjectUID loose = addPlain();
    map().updateAttachedLights();
    EXPECT_EQ(map().getLight(loose)->position, D3DXVECTOR3(1, 2, 3));
    map().removeBrush(first);
    map().removeBrush(second);
}

// Its brush removed, whether others still fill the block or the block went back to the pool,
// an attached light stays where it last was.
TEST_F(MapLightsTest, aLightWhoseBrushIsRemovedStaysWhereItWas) {
    BrushHandle kept = map().loadPrefab(std::wstring(L"models/lamp.prefab"), D3DXVECTOR3(10, 0, 10));
    BrushHandle removed = map().loadPrefab(std::wstring(L"models/lamp.prefab"), D3DXVECTOR3(20, 0, 30));
    ASSERT_TRUE(kept.isValid());
    ASSERT_EQ(removed.block, kept.block);
    const ObjectUID uid = addPlain();
    ASSERT_TRUE(map().attachLight(uid, removed, D3DXVECTOR3(0, 1, 0)));
    map().updateAttachedLights();
    EXPECT_EQ(map().getLight(uid)->position, D3DXVECTOR3(20, 1, 30));
    map().removeBrush(removed);
    map().updateAttachedLights();
    EXPECT_EQ(map().getLight(uid)->position, D3DXVECTOR3(20, 1, 30));
    // The block's last brush goes too.
    map().removeBrush(kept);
    map().updateAttachedLights();
    EXPECT_EQ(map().getLight(uid)->position, D3DXVECTOR3(20, 1, 30));
}

} // namespace
