// The houses' barns lists: which buildings are listed and in what order, the list kept until
// the map drops the lists, removed barns answering null in place, and the script class.
#include "tests/game/world/LiveWorldTestSupport.h"

#include <game/map/BarnsList.h>

using namespace QNL;
using namespace QNL::livetest;

namespace {

class BarnsListTest : public LiveWorldTest {
protected:
    BarnsListTest() {
        barnKind.name = "Barn";
        barnKind.housesBarn = true;
        storeKind.name = "Store";
    }

    std::string scriptAnswer(const std::string& expression) {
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

    BuildingConfig barnKind;
    BuildingConfig storeKind;
};

TEST_F(BarnsListTest, ListsTheBarnsNearestFirstAndNothingElse) {
    auto house = makeHouse(10.0f, 10.0f, &barnKind);  // a house that is a barn lists itself not
    auto far = makeHouse(40.0f, 10.0f, &barnKind);
    auto store = makeHouse(11.0f, 10.0f, &storeKind);
    auto nearA = makeHouse(15.0f, 10.0f, &barnKind);
    auto nearB = makeHouse(10.0f, 15.0f, &barnKind);  // as near as nearA, added later
    auto plain = makeHouse(12.0f, 10.0f);

    BarnsList* list = GameMap::getInstance()->getBarnsList(house->getUID());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getBarnsCount(), 3u);
    EXPECT_EQ(list->getBarn(0), nearA.get());
    EXPECT_EQ(list->getBarn(1), nearB.get());
    EXPECT_EQ(list->getBarn(2), far.get());
    EXPECT_EQ(list->getBarn(3), nullptr);
    EXPECT_EQ(GameMap::getInstance()->getBarnsList(987654u), nullptr);
}

TEST_F(BarnsListTest, KeepsItsBarnsUntilTheMapDropsTheLists) {
    auto house = makeHouse(10.0f, 10.0f);
    auto first = makeHouse(20.0f, 10.0f, &barnKind);
    auto second = makeHouse(30.0f, 10.0f, &barnKind);
    GameMap* map = GameMap::getInstance();
    BarnsList* list = map->getBarnsList(house->getUID());
    ASSERT_NE(list, nullptr);

    // A barn built later joins only a new list; a removed one stays in place as null.
    auto later = makeHouse(12.0f, 10.0f, &barnKind);
    map->removeBuilding(first.get());
    first.reset();
    EXPECT_EQ(map->getBarnsList(house->getUID()), list);
    ASSERT_EQ(list->getBarnsCount(), 2u);
    EXPECT_EQ(list->getBarn(0), nullptr);
    EXPECT_EQ(list->getBarn(1), second.get());

    map->clearBarnsLists();
    list = map->getBarnsList(house->getUID());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getBarnsCount(), 2u);
    EXPECT_EQ(list->getBarn(0), later.get());
    EXPECT_EQ(list->getBarn(1), second.get());
}

TEST_F(BarnsListTest, ScriptsWalkTheList) {
    auto house = makeHouse(10.0f, 10.0f);
    auto barn = makeHouse(20.0f, 10.0f, &barnKind);
    const std::string list = "getGameMap():getBarnsList(" + std::to_string(house->getUID()) + ")";
    EXPECT_EQ(scriptAnswer(list + ":getBarnsCount()"), "1");
    EXPECT_EQ(scriptAnswer(list + ":getBarn(0):getUID()"), std::to_string(barn->getUID()));
    EXPECT_EQ(scriptAnswer(list + ":getBarn(5)"), "nil");
    EXPECT_EQ(scriptAnswer("getGameMap():getBarnsList(987654)"), "nil");
}

} // namespace
