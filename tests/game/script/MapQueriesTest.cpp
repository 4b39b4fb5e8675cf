#include <game/script/MapQueries.h>

#include <plat/d3dx.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace QNL;

namespace {

struct FakeBuilding {
    D3DXVECTOR2 pos;
    int kind;
    unsigned state;
    D3DXVECTOR2 getPos() const { return pos; }
    int getType() const { return kind; }
    unsigned getState() const { return state; }
    void onChange(std::map<std::string, unsigned>& amounts) { seen = amounts.size(); }
    size_t seen = 0;
};

} // namespace

TEST(MapQueries, RadiusQueriesKeepTheBoundaryAndFilterKindThenState) {
    std::vector<std::shared_ptr<FakeBuilding>> list{
        std::make_shared<FakeBuilding>(FakeBuilding{{3, 4}, 15, 4}),
        std::make_shared<FakeBuilding>(FakeBuilding{{1, 0}, 16, 4}),
        std::make_shared<FakeBuilding>(FakeBuilding{{6, 0}, 15, 4}),
        std::make_shared<FakeBuilding>(FakeBuilding{{0, 1}, 15, 2}),
    };
    auto near = getBuildingsInRadius<FakeBuilding>(list, 0, 0, 25.f);
    ASSERT_EQ(near.size(), 3u);
    EXPECT_EQ(near[0], list[0]);
    EXPECT_EQ(near[2], list[3]);
    EXPECT_EQ(getBuildingsInRadius<FakeBuilding>(list, 0, 0, 5.f).size(), 2u);
    auto kind = getBuildingsOfKindInRadius<FakeBuilding>(list, 15, 4, 0, 0, 25.f);
    ASSERT_EQ(kind.size(), 1u);
    EXPECT_EQ(kind[0], list[0]);
    EXPECT_EQ(getBuildingsOfKindInRadius<FakeBuilding>(list, 16, 4, 0, 0, 25.f).size(), 1u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(near.data()) % 16, 0u);
}

TEST(MapQueries, HandlerAndVisibleName) {
    FakeBuilding building{{0, 0}, 1, 1};
    auto handler = makeResourceChangeHandler(&building, &FakeBuilding::onChange);
    std::map<std::string, unsigned> amounts{{"wood", 2}, {"ore", 1}};
    handler->invoke(amounts);
    EXPECT_EQ(building.seen, 2u);
    EXPECT_EQ(terramorphingVisibleName(), L"@bld_Terramorphing@");
}
