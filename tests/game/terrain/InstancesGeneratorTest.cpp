// The decoration instances of a building: the triangle generator's seed, draws and matrix, the
// instance records, the building's addGenerator with its bounded count, and move.
#include "tests/support/BuildingTestSupport.h"
#include "tests/support/LogMessages.h"
#include "tests/support/ScenePrefabs.h"
#include "tests/support/TestFiles.h"

#include <game/buildings/Building.h>
#include <game/map/GameMap.h>
#include <game/terrain/GeneratorTri.h>
#include <game/terrain/InstancesGenerator.h>

#include <engine/core/Log.h>
#include <engine/scene/PrefabManager.h>

#include <lua.hpp>
#include <tolua++.h>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_real_distribution.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

int tolua_ENGINE_open(lua_State* L);
int tolua_BKM_open(lua_State* L);

using namespace QNL;

namespace {

constexpr uint16_t instancesHalfOne = 0x3C00;

void expectInstancesNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST(GeneratorTri, theStreamIsSeededFromCornerAAndDrawsUVScaleAngleInOrder) {
    EXPECT_EQ(GeneratorTri::seedOf(D3DXVECTOR3(1, 2, 3)), 32001u);
    EXPECT_EQ(GeneratorTri::seedOf(D3DXVECTOR3(0.9f, 0, 0)), 0u);
    // A vertical triangle: AB along x, AC along y.
    const D3DXVECTOR3 a(1, 2, 3);
    GeneratorTri triangle(a, a + D3DXVECTOR3(2, 0, 0), a + D3DXVECTOR3(0, 4, 0));
    EXPECT_EQ(triangle.count, 0);
    expectInstancesNear(triangle.normal, D3DXVECTOR3(0, 0, -1));
    expectInstancesNear(triangle.tangent1, D3DXVECTOR3(1, 0, 0));
    expectInstancesNear(triangle.tangent2, D3DXVECTOR3(0, 1, 0));

    boost::random::mt19937 stream(32001);
    boost::random::uniform_real_distribution<double> unit(0.0, 1.0), scale(0.75, 1.0), turn(-1.0, 1.0);
    for (int i = 0; i < 3; ++i) {
        const float u = static_cast<float>(unit(stream));
        const float v = static_cast<float>(unit(stream));
        const float s = static_cast<float>(scale(stream));
        const float angle = static_cast<float>(turn(stream));
        ASSERT_GE(s, 0.75f);
        D3DXMATRIX m;
        triangle.nextTransform(m);
        // Row 4: the point in the parallelogram; row 1: s (N.x, T2.x, T1.x) = (0, 0, s).
        expectInstancesNear(D3DXVECTOR3(m._41, m._42, m._43), D3DXVECTOR3(1 + 2 * u, 2 + 4 * v, 3));
        EXPECT_FLOAT_EQ(m._44, 1.0f);
        expectInstancesNear(D3DXVECTOR3(m._11, m._12, m._13), D3DXVECTOR3(0, 0, s));
        // Rows 2 and 3 turned by the angle: c row2 + sin row3 and -sin row2 + c row3 of M,
        // where M's rows 2 and 3 are s (0, 1, 0) and s (-1, 0, 0).
        const float c = std::cos(angle), sn = std::sin(angle);
        expectInstancesNear(D3DXVECTOR3(m._21, m._22, m._23), D3DXVECTOR3(-sn * s, c * s, 0));
        expectInstancesNear(D3DXVECTOR3(m._31, m._32, m._33), D3DXVECTOR3(-c * s, -sn * s, 0));
    }
}

class InstancesGeneratorTest : public ::testing::Test {
protected:
    ~InstancesGeneratorTest() override { GameMap::destroyInstance(); }

    // The prefabs the generators ask for, made in code.
    testsupport::CodeMadePrefabs scenePrefabs;

    static std::vector<D3DXVECTOR3> positions(const Building& building) {
        std::vector<D3DXVECTOR3> out;
        for (const InstanceRecord& r : building.getInstancesGenerator()->getInstances().records)
            out.emplace_back(r.translation[0], r.translation[1], r.translation[2]);
        return out;
    }
};

TEST_F(InstancesGeneratorTest, recordsCarryTheWorldMatrixAndHalfFloatOnes) {
    Building building;
    testsupport::placeBuildingAt(building, 100.0f, 5.0f, 200.0f);
    EXPECT_EQ(building.getInstancesGenerator(), nullptr);
    const D3DXVECTOR3 a(1, 2, 3);
    building.addGenerator("models/stone.prefab", a, a + D3DXVECTOR3(2, 0, 0), a + D3DXVECTOR3(0, 4, 0), 4);
    const GeneratedInstances& instances = building.getInstancesGenerator()->getInstances();
    ASSERT_EQ(instances.records.size(), 4u);
    EXPECT_TRUE(instances.changed);
    EXPECT_EQ(instances.drawIndex, -1);
    GeneratorTri twin(a, a + D3DXVECTOR3(2, 0, 0), a + D3DXVECTOR3(0, 4, 0));
    for (const InstanceRecord& r : instances.records) {
        D3DXMATRIX local;
        twin.nextTransform(local);
        // The building stands unturned: the world matrix only moves.
        expectInstancesNear(D3DXVECTOR3(r.translation[0], r.translation[1], r.translation[2]),
                            D3DXVECTOR3(local._41 + 100.0f, local._42 + 5.0f, local._43 + 200.0f));
        EXPECT_FLOAT_EQ(r.one, 1.0f);
        for (const uint16_t half : r.parameters)
            EXPECT_EQ(half, instancesHalfOne);
    }
}

TEST_F(InstancesGeneratorTest, everyCallRefillsAllTrianglesAndTheLastPrefabWins) {
    Building building;
    const D3DXVECTOR3 a(4, 0, 4);
    building.addGenerator("models/rock.prefab", a, a + D3DXVECTOR3(1, 0, 0), a + D3DXVECTOR3(0, 1, 0), 3);
    const std::vector<D3DXVECTOR3> first = positions(building);
    ASSERT_EQ(first.size(), 3u);
    building.getInstancesGenerator()->getInstances().changed = false;
    // A triangle of no instances: the list is emptied and the first triangle fills it again
    // from where its stream stood.
    building.addGenerator("models/bush.prefab", D3DXVECTOR3(9, 9, 9), D3DXVECTOR3(10, 9, 9), D3DXVECTOR3(9, 10, 9), 0);
    const GeneratedInstances& instances = building.getInstancesGenerator()->getInstances();
    EXPECT_TRUE(instances.changed);
    EXPECT_EQ(building.getInstancesGenerator()->getGenerators().size(), 2u);
    const std::vector<D3DXVECTOR3> second = positions(building);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_NE(second[0], first[0]) << "the stream goes on";
    ASSERT_NE(instances.prefab, nullptr);
    EXPECT_EQ(instances.prefab, PrefabManager::getInstance()->getPrefab(L"models/bush.prefab", {}));
    EXPECT_EQ(instances.prefab->prefabName, L"models/bush.prefab");
}

TEST_F(InstancesGeneratorTest, aMovedBuildingHandsItsMatrixToEveryGenerator) {
    Building building;
    building.angle = 3.1415927f / 2.0f;
    const D3DXVECTOR3 a(1, 0, 0);
    building.addGenerator("models/stone.prefab", a, a + D3DXVECTOR3(0, 0, 1), a + D3DXVECTOR3(0, 1, 0), 1);
    const D3DXMATRIX turned = building.getWorldMatrix();
    // A quarter turn about the vertical axis takes local x to world -z.
    expectInstancesNear(D3DXVECTOR3(turned._11, turned._12, turned._13), D3DXVECTOR3(0, 0, -1));
    const std::vector<D3DXVECTOR3> before = positions(building);
    testsupport::placeBuildingAt(building, 50.0f, 1.0f, 60.0f);
    InstancesGenerator& set = *building.getInstancesGenerator();
    EXPECT_EQ(set.transform, building.getWorldMatrix());
    for (const auto& generator : set.getGenerators())
        EXPECT_EQ(generator->transform, building.getWorldMatrix());
    EXPECT_EQ(positions(building), before) << "moving keeps the stored records";
    // The next fill places the instances with the new matrix.
    building.addGenerator("models/stone.prefab", a, a + D3DXVECTOR3(0, 0, 1), a + D3DXVECTOR3(0, 1, 0), 0);
    GeneratorTri twin(a, a + D3DXVECTOR3(0, 0, 1), a + D3DXVECTOR3(0, 1, 0));
    D3DXMATRIX local;
    twin.nextTransform(local);
    twin.nextTransform(local);
    const D3DXVECTOR3 p(local._41, local._42, local._43);
    // Row-vector convention: (x, y, z) turned by a quarter is (z, y, -x), then moved.
    expectInstancesNear(positions(building)[0], D3DXVECTOR3(p.z + 50.0f, p.y + 1.0f, -p.x + 60.0f));
}

TEST_F(InstancesGeneratorTest, buildingScriptsAddGenerators) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    tolua_ENGINE_open(L);
    tolua_BKM_open(L);
    Building building;
    tolua_pushusertype(L, &building, "Building");
    lua_setglobal(L, "building");
    ASSERT_EQ(luaL_dostring(L, "building:addGenerator('models/fern.prefab', D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(1, 0, 0), "
                               "D3DXVECTOR3(0, 1, 0), 5)"),
              0)
        << lua_tostring(L, -1);
    lua_close(L);
    ASSERT_NE(building.getInstancesGenerator(), nullptr);
    EXPECT_EQ(building.getInstancesGenerator()->getInstances().records.size(), 5u);
    EXPECT_EQ(building.getInstancesGenerator()->getInstances().prefab->prefabName, L"models/fern.prefab");
}

TEST_F(InstancesGeneratorTest, aScriptsCountIsCutToTheMostOneCallAdds) {
    QNL::openLogFile();
    const struct {
        int count;
        size_t records;
        bool logged;
    } cases[] = {
        {65536, 65536, false},
        {2147483647, 65536, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        Building building;
        const D3DXVECTOR3 a(0, 0, 0);
        building.addGenerator("models/fern.prefab", a, D3DXVECTOR3(1, 0, 0), D3DXVECTOR3(0, 1, 0), c.count);
        EXPECT_EQ(building.getInstancesGenerator()->getInstances().records.size(), c.records);
        EXPECT_EQ(
            testsupport::logContains("addGenerator [models/fern.prefab] count " + std::to_string(c.count)),
            c.logged);
    }
}

} // namespace
