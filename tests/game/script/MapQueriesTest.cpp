#include <engine/core/Log.h>
#include <game/script/MapQueries.h>

#include <plat/d3dx.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

using namespace QNL;

namespace {

struct FakeBuilding {
    D3DXVECTOR2 pos;
    int kind;
    unsigned state;
    D3DXVECTOR2 getPos() const { return pos; }
    int getKind() const { return kind; }
    unsigned getState() const { return state; }
    void onChange(std::map<std::string, unsigned>& amounts) { seen = amounts.size(); }
    size_t seen = 0;
};

struct Record {
    float x, y;
    int id;
};

struct Grid {
    std::string name = "trees";
    bool isUpdating = false;
    unsigned size = 64;
    unsigned bucketSize = 1;
    std::vector<Record> records;
    std::vector<size_t> sortedIndex;
    uint32_t bucketKey(const Record& r) const {
        return static_cast<uint32_t>(static_cast<int>(r.y) / static_cast<int>(bucketSize)) * 65536u +
               static_cast<uint32_t>(static_cast<int>(r.x) / static_cast<int>(bucketSize));
    }
    void sort() {
        sortedIndex.clear();
        for (size_t i = 0; i < records.size(); ++i)
            sortedIndex.push_back(i);
        std::stable_sort(sortedIndex.begin(), sortedIndex.end(),
                         [&](size_t a, size_t b) { return bucketKey(records[a]) < bucketKey(records[b]); });
    }
};

struct Area {
    float x0, y0, x1, y1;
};

struct Visitor {
    explicit Visitor(Area a) : rect(a) {}
    Area rect;
    std::vector<int> ids;
    const Area& area() const { return rect; }
    void visit(const Record& r) { ids.push_back(r.id); }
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

TEST(MapQueries, RectangleVisitGoesByWholeBuckets) {
    Grid grid;
    int id = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            grid.records.push_back(Record{x + 0.5f, y + 0.5f, id++});
    grid.sort();
    Visitor v(Area{-5.5f, 2.2f, 3.9f, 3.0f});
    visitRect(grid, v);
    EXPECT_EQ(v.ids, (std::vector<int>{12, 13, 14, 15, 18, 19, 20, 21}));
    grid.bucketSize = 4;
    grid.sort();
    Visitor bucket(Area{-5.5f, 2.2f, 3.9f, 3.0f});
    visitRect(grid, bucket);
    EXPECT_EQ(bucket.ids.size(), 16u);
    Visitor beyond(Area{70, 70, 80, 80});
    visitRect(grid, beyond);
    EXPECT_TRUE(beyond.ids.empty());
    Visitor reversed(Area{5, 0, 1, 1});
    visitRect(grid, reversed);
    EXPECT_TRUE(reversed.ids.empty());
}

TEST(MapQueries, HandlerAndVisibleName) {
    FakeBuilding building{{0, 0}, 1, 1};
    auto handler = makeResourceChangeHandler(&building, &FakeBuilding::onChange);
    std::map<std::string, unsigned> amounts{{"wood", 2}, {"ore", 1}};
    handler->invoke(amounts);
    EXPECT_EQ(building.seen, 2u);
    EXPECT_EQ(terramorphingVisibleName(), L"@bld_Terramorphing@");
}

TEST(MapQueriesDeath, VisitDuringRebuildStops) {
    EXPECT_EXIT(
        {
            openLogFile();
            Grid grid;
            grid.isUpdating = true;
            Visitor v(Area{0, 0, 1, 1});
            visitRect(grid, v);
        },
        testing::KilledBySignal(SIGABRT), "");
    std::ifstream in("log.log");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("\tERROR! Resource grid[trees] is in update state\t["), std::string::npos);
}
