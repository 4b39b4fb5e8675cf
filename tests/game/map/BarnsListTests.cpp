// The houses' barns lists: the ways record they come from (barns by length, the shortest kept
// apart), filling every house's list, barns and houses that vanish, barns cut off from the
// house, and the script class.
#include "tests/game/map/BuildingWaysTestSupport.h"

#include <game/map/BarnsNavigation.h>

using namespace QNL;
using namespace QNL::waystest;

namespace {

class BarnsListTest : public BuildingWaysTest {
protected:
    static BarnsNavigation& navigation() { return map().getBarnsNavigation(); }

    static std::string scriptAnswer(const std::string& expression) {
        lua_State* L = GameLuaMachine::getInstance()->getMainState();
        LuaMutexGuard lock(L);
        const std::string chunk = "return tostring(" + expression + ")";
        if (luaL_dostring(L, chunk.c_str()) != 0) {
            const std::string error = lua_tostring(L, -1);
            lua_pop(L, 1);
            return "error: " + error;
        }
        const std::string answer = lua_tostring(L, -1);
        lua_pop(L, 1);
        return answer;
    }

    // The house's list filled from a record of the barns at the lengths 10, 20, 30, ...
    static void fillList(const Building& house, const std::vector<const Building*>& barns) {
        HouseWaysInfo record;
        float length = 10.0f;
        for (const Building* barn : barns) {
            record.addLenToBarn(length, barn->getUID());
            length += 10.0f;
        }
        navigation().fill({{house.getUID(), &record}});
    }
};

using Barns = std::vector<const Building*>;

TEST_F(BarnsListTest, aRecordFilesItsBarnsByLengthAndKeepsTheShortestApart) {
    auto a = place(&barnKind, 20, 10);
    auto b = place(&barnKind, 30, 10);
    HouseWaysInfo record;
    record.addLenToBarn(12000.0f, a->getUID());
    EXPECT_FLOAT_EQ(record.minBarnLength, 10000.0f) << "a first way beyond 10000 leaves the start value";
    record.addLenToBarn(40.0f, b->getUID());
    record.addLenToBarn(40.0f, a->getUID());
    record.addLenToBarn(5.0f, 987654u);
    record.addLenToBarn(40.0f, b->getUID());
    // Equal lengths: the later one goes in front. A barn recorded twice is listed twice. A
    // barn that no longer exists lowers the minimum and is not listed.
    const struct {
        const Building* barn;
        float length;
    } expected[] = {{b.get(), 40.0f}, {a.get(), 40.0f}, {b.get(), 40.0f}, {a.get(), 12000.0f}};
    ASSERT_EQ(record.barns.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(record.barns[i].barn.lock().get(), expected[i].barn) << i;
        EXPECT_FLOAT_EQ(record.barns[i].length, expected[i].length) << i;
    }
    EXPECT_FLOAT_EQ(record.minBarnLength, 5.0f);
    EXPECT_TRUE(record.buildingLengths.empty());
}

TEST_F(BarnsListTest, fillingGivesEveryHouseWithARecordItsLivingBarnsInOrder) {
    auto house = place(&houseKind, 10, 10);
    auto lonely = place(&houseKind, 10, 20);
    auto nearBarn = place(&barnKind, 20, 10);
    auto gone = place(&barnKind, 25, 10);
    auto farBarn = place(&barnKind, 30, 10);
    HouseWaysInfo record;
    record.addLenToBarn(10.0f, nearBarn->getUID());
    record.addLenToBarn(15.0f, gone->getUID());
    record.addLenToBarn(20.0f, farBarn->getUID());
    map().removeBuilding(gone.get());
    gone.reset();
    const HouseWaysInfo noBarn;
    navigation().fill({{house->getUID(), &record}, {lonely->getUID(), &noBarn}, {555u, nullptr}});

    EXPECT_EQ(listedBarns(*house), (Barns{nearBarn.get(), farBarn.get()}));
    // A record without a barn gives an empty list; no record gives none.
    ASSERT_NE(map().getBarnsList(lonely->getUID()), nullptr);
    EXPECT_EQ(map().getBarnsList(lonely->getUID())->getBarnsCount(), 0u);
    EXPECT_EQ(map().getBarnsList(555u), nullptr);
    EXPECT_EQ(map().getBarnsList(987654u), nullptr);
    EXPECT_EQ(navigation().size(), 2u);
    EXPECT_EQ(map().getBarnsList(house->getUID())->getBarn(2), nullptr) << "beyond the count";

    // A later fill starts from nothing: a house no longer in the table has no list.
    navigation().fill({{lonely->getUID(), &record}});
    EXPECT_EQ(map().getBarnsList(house->getUID()), nullptr);
    EXPECT_EQ(listedBarns(*lonely), (Barns{nearBarn.get(), farBarn.get()}));
}

TEST_F(BarnsListTest, aDemolishedBarnAnswersNullInItsPlaceUntilTheCheckErasesIt) {
    auto house = place(&houseKind, 10, 10);
    auto a = place(&barnKind, 20, 10);
    auto b = place(&barnKind, 30, 10);
    auto c = place(&barnKind, 40, 10);
    fillList(*house, {a.get(), b.get(), c.get()});
    BarnsList* list = map().getBarnsList(house->getUID());
    map().removeBuilding(b.get());
    b.reset();
    EXPECT_EQ(listedBarns(*house), (Barns{a.get(), nullptr, c.get()}));

    navigation().checkValid();
    EXPECT_EQ(map().getBarnsList(house->getUID()), list) << "the house keeps its list";
    EXPECT_EQ(listedBarns(*house), (Barns{a.get(), c.get()})) << "the barns behind move up";
}

TEST_F(BarnsListTest, aDemolishedHouseLosesItsListAtTheCheck) {
    auto house = place(&houseKind, 10, 10);
    auto other = place(&houseKind, 10, 30);
    auto barn = place(&barnKind, 20, 10);
    HouseWaysInfo record;
    record.addLenToBarn(10.0f, barn->getUID());
    navigation().fill({{house->getUID(), &record}, {other->getUID(), &record}});
    const uint32_t uid = house->getUID();
    map().removeBuilding(house.get());
    house.reset();
    EXPECT_NE(map().getBarnsList(uid), nullptr) << "until the check";
    navigation().checkValid();
    EXPECT_EQ(map().getBarnsList(uid), nullptr);
    EXPECT_EQ(listedBarns(*other), (Barns{barn.get()}));
}

TEST_F(BarnsListTest, theCheckErasesABarnCutOffFromTheHouse) {
    auto house = place(&houseKind, 10, 10);
    auto nearBarn = place(&barnKind, 20, 10);
    auto cutOff = place(&barnKind, 10, 40);
    fillList(*house, {cutOff.get(), nearBarn.get()});
    navigation().checkValid();
    EXPECT_EQ(listedBarns(*house), (Barns{cutOff.get(), nearBarn.get()})) << "both reachable";
    // A wall across the whole land: the house and the far barn stand on two islands.
    testsupport::setNavigationRect(0, 30, 62, 30, false);
    navigation().checkValid();
    EXPECT_EQ(listedBarns(*house), (Barns{nearBarn.get()}));
}

TEST_F(BarnsListTest, ScriptsWalkTheList) {
    auto house = place(&houseKind, 10, 10);
    auto barn = place(&barnKind, 20, 10);
    fillList(*house, {barn.get()});
    const std::string list = "getGameMap():getBarnsList(" + std::to_string(house->getUID()) + ")";
    EXPECT_EQ(scriptAnswer(list + ":getBarnsCount()"), "1");
    EXPECT_EQ(scriptAnswer(list + ":getBarn(0):getUID()"), std::to_string(barn->getUID()));
    EXPECT_EQ(scriptAnswer(list + ":getBarn(5)"), "nil");
    EXPECT_EQ(scriptAnswer("getGameMap():getBarnsList(987654)"), "nil");
}

} // namespace
