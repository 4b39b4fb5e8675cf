// Prefabs read through the prefab manager with the render device on llvmpipe: one read per
// name, levels of detail and their choice, material slots, the files that stop, and models
// that are refused.
#include "ModelFiles.h"

#include "tests/engine/render/RenderTestSupport.h"
#include "tests/support/StopChecks.h"

#include <engine/scene/PrefabManager.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

using scenetest::modelFile;
using scenetest::triangle;

class PrefabManagerTest : public rendertest::RenderTest {
protected:
    void SetUp() override {
        rendertest::RenderTest::SetUp();
        // Models of radius 0.5 and 1.5 (boxes (0,0,0)-(1,0,0) and (0,0,0)-(3,0,0)).
        testsupport::writeFile("models/near.mdl",
                               modelFile(512, {triangle({0, 0, 0}, {0, 0, 0}, {1, 0, 0})}));
        testsupport::writeFile("models/far.mdl", modelFile(512, {triangle({0, 0, 0}, {0, 0, 0}, {3, 0, 0})}));
    }
    void TearDown() override {
        QNL::lodDistanceScale = 1.0f;
        QNL::PrefabManager::getInstance()->releasePrefabs();
        rendertest::RenderTest::TearDown();
    }

    QNL::ModelPrefab* prefab(const std::string& name, const std::string& text) {
        testsupport::writeFile(name, text);
        return QNL::PrefabManager::getInstance()->getPrefab(std::wstring(name.begin(), name.end()), {});
    }
};

TEST_F(PrefabManagerTest, aPrefabAskedForTwiceIsReadOnce) {
    QNL::ModelPrefab* first = prefab("models/tree.prefab", "<model res='models/near.mdl'/>");
    std::filesystem::remove("models/tree.prefab");
    EXPECT_EQ(QNL::PrefabManager::getInstance()->getPrefab(L"models/tree.prefab", {}), first);
    EXPECT_EQ(
        rendertest::logCount("Model [models/near.mdl] has 1 tris / 3 verts, aabb[(0, 0, 0), (1, 0, 0)], "
                             "bs[(0.5, 0, 0), 0.5]"),
        1);
    EXPECT_EQ(first->prefabName, L"models/tree.prefab");
    EXPECT_EQ(first->lodCount, 1u);
    EXPECT_EQ(first->selectLod(1e9f), 0u);
    EXPECT_FLOAT_EQ(first->getModelSize(), 0.5f);
    // Another spelling of the path is another prefab (on the same mesh).
    QNL::ModelPrefab* other = prefab("models/Tree.prefab", "<model res='models/near.mdl'/>");
    EXPECT_NE(other, first);
    EXPECT_EQ(other->lods[0].lodMesh, first->lods[0].lodMesh);
    EXPECT_EQ(QNL::PrefabManager::getInstance()->size(), 2u);
}

TEST_F(PrefabManagerTest, levelsAreSortedAndChosenBySquaredDistance) {
    QNL::ModelPrefab* p =
        prefab("models/rock.prefab", "<model res='models/near.mdl'>"
                                     "  <lod res='models/far.mdl' distance='60'/>"
                                     "  <lod res='models/far.mdl'/>"
                                     "  <lod res='models/far.mdl' distance='3.40282347e+38'/>"
                                     "  <lod distance='20'/>"
                                     "</model>"
                                     "<model res='models/far.mdl'/>");
    ASSERT_EQ(p->lodCount, 3u);
    EXPECT_EQ(p->lods[0].lodDistance, 0.0f);
    EXPECT_EQ(p->lods[1].lodDistance, 20.0f);
    EXPECT_FALSE(p->lods[1].lodMesh);
    EXPECT_EQ(p->lods[2].lodDistanceSq, 3600.0f);
    EXPECT_FLOAT_EQ(p->lods[2].lodMesh->sphereRadius, 1.5f);
    EXPECT_FLOAT_EQ(p->getModelSize(), 0.5f);
    const struct {
        float scale, distanceSq;
        uint32_t level;
    } cases[] = {{1, 399, 0}, {1, 400, 1}, {1, 3599, 1}, {1, 3600, 2}, {1.25f, 499, 0}, {1.25f, 500, 1}};
    for (const auto& c : cases) {
        QNL::lodDistanceScale = c.scale;
        EXPECT_EQ(p->selectLod(c.distanceSq), c.level) << c.scale << " " << c.distanceSq;
    }
}

TEST_F(PrefabManagerTest, materialsFillTheirSlotsPerLevel) {
    QNL::ModelPrefab* p = prefab("models/hut.prefab", "<model res='models/near.mdl'>"
                                                      "  <mat id='1' res='materials/wall.mtl'/>"
                                                      "  <mat id='24' res='materials/roof.mtl'/>"
                                                      "  <mat id='24' res='materials/thatch.mtl'/>"
                                                      "  <lod res='models/far.mdl' distance='50'/>"
                                                      "  <lod res='models/far.mdl' distance='90'>"
                                                      "    <mat id='2' res='materials/wall.mtl'/></lod>"
                                                      "</model>");
    ASSERT_EQ(p->lodCount, 3u);
    const QNL::PrefabMaterials& near = p->lods[0].lodMaterials;
    ASSERT_TRUE(near[0]);
    EXPECT_EQ(near[0]->getName(), L"materials/wall.mtl");
    EXPECT_EQ(near[23]->getName(), L"materials/thatch.mtl");
    EXPECT_EQ(std::count_if(near.slots.begin(), near.slots.end(), [](const auto& m) { return bool(m); }), 2);
    // A level does not inherit level 0's materials.
    const QNL::PrefabMaterials& middle = p->lods[1].lodMaterials;
    EXPECT_TRUE(
        std::none_of(middle.slots.begin(), middle.slots.end(), [](const auto& m) { return bool(m); }));
    EXPECT_EQ(p->lods[2].lodMaterials[1], near[0]);
    EXPECT_FALSE(p->hasAlphaClip);
}

TEST_F(PrefabManagerTest, prefabsThatCannotBeHadStopWithTheirLine) {
    const struct {
        const char* file;
        std::string text;
        const char* line;
    } cases[] = {
        {"models/missing.prefab", "", "prefab [models/missing.prefab] not found on disk"},
        {"models/broken.prefab", "<model res='models/near.mdl'",
         "parsing prefab [models/broken.prefab] FAILED!"},
        {"models/empty.prefab", "<collision res='c.mdl'/>", "Mesh for LOD-0 not specified! LOAD FAILED!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        if (!c.text.empty())
            testsupport::writeFile(c.file, c.text);
        const std::wstring name(c.file, c.file + std::strlen(c.file));
        EXPECT_STOPS_LOGGING(QNL::PrefabManager::getInstance()->getPrefab(name, {}), c.line);
    }
}

// A mod's prefab with a material slot outside 1..24 or more levels than there are slots loads
// without the elements that cannot be held, each named in the log.
TEST_F(PrefabManagerTest, elementsThatCannotBeHeldAreLeftOutWithTheirLine) {
    QNL::ModelPrefab* slots = prefab("models/slots.prefab", "<model res='models/near.mdl'>"
                                                            "  <mat res='materials/a.mtl'/>"
                                                            "  <mat id='25' res='materials/b.mtl'/>"
                                                            "  <mat id='3' res='materials/c.mtl'/>"
                                                            "</model>");
    ASSERT_EQ(slots->lodCount, 1u);
    const QNL::PrefabMaterials& held = slots->lods[0].lodMaterials;
    EXPECT_EQ(std::count_if(held.slots.begin(), held.slots.end(), [](const auto& m) { return bool(m); }), 1);
    ASSERT_TRUE(held[2]);
    EXPECT_EQ(held[2]->getName(), L"materials/c.mtl");
    EXPECT_TRUE(rendertest::logHas(
        "prefab [models/slots.prefab]: mat id 0 outside 1..24, the mat res=\"materials/a.mtl\" is left out"));
    EXPECT_TRUE(rendertest::logHas(
        "prefab [models/slots.prefab]: mat id 25 outside 1..24, the mat res=\"materials/b.mtl\" is left out"));

    std::string text = "<model res='models/near.mdl'>";
    for (int i = 9; i >= 1; --i)
        text += "<lod res='models/far.mdl' distance='" + std::to_string(10 * i) + "'/>";
    QNL::ModelPrefab* levels = prefab("models/levels.prefab", text + "</model>");
    ASSERT_EQ(levels->lodCount, 8u);
    // The first seven in the file are kept, sorted: 30 .. 90.
    EXPECT_EQ(levels->lods[1].lodDistance, 30.0f);
    EXPECT_EQ(levels->lods[7].lodDistance, 90.0f);
    for (const char* distance : {"20", "10"})
        EXPECT_TRUE(rendertest::logHas(std::string("prefab [models/levels.prefab]: more than 7 levels of detail with a "
                                                   "distance, the lod res=\"models/far.mdl\" distance=") +
                                       distance + " is left out"))
            << distance;
}

// A model that is missing or damaged (a mod's as well as ours) leaves its level without a mesh:
// the prefab is had, draws nothing there, and the game goes on.
TEST_F(PrefabManagerTest, aRefusedModelLeavesItsLevelWithoutAMesh) {
    std::string cut = modelFile(512, {triangle({0, 0, 0}, {0, 0, 0}, {2, 0, 0})});
    testsupport::writeFile("models/cut.mdl", cut.substr(0, cut.size() - 1));
    QNL::ModelPrefab* missing = prefab("models/nomodel.prefab", "<model res='models/nothing.mdl'/>");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->lods[0].lodMesh);
    EXPECT_EQ(missing->getModelSize(), 0.0f);
    EXPECT_TRUE(rendertest::logHas("Model [models/nothing.mdl] NOT FOUND!"));
    QNL::ModelPrefab* damaged =
        prefab("models/cut.prefab",
               "<model res='models/near.mdl'><lod res='models/cut.mdl' distance='10'/></model>");
    ASSERT_TRUE(damaged);
    ASSERT_EQ(damaged->lodCount, 2u);
    EXPECT_TRUE(damaged->lods[0].lodMesh);
    EXPECT_FALSE(damaged->lods[1].lodMesh);
    EXPECT_TRUE(rendertest::logHas("LoadTriMesh(models/cut.mdl) FAILED: no mesh"));
    // A mod's prefab saved in another encoding: a path that is no UTF-8 loads nothing.
    QNL::ModelPrefab* latin1 = prefab("models/latin1.prefab", "<model res='models/mod\xE9le.mdl'>"
                                                              "<lod res='models/near\xE9.mdl' distance='10'/>"
                                                              "<mat id='1' res='materials/\xE9.mtl'/></model>");
    ASSERT_TRUE(latin1);
    ASSERT_EQ(latin1->lodCount, 2u);
    EXPECT_FALSE(latin1->lods[0].lodMesh);
    EXPECT_FALSE(latin1->lods[1].lodMesh);
    for (const char* element : {"model", "lod"})
        EXPECT_TRUE(rendertest::logHas(std::string("prefab [models/latin1.prefab]: the ") + element +
                                       " res is not UTF-8 text, read as empty"))
            << element;
}

TEST_F(PrefabManagerTest, prefabsMadeInCodeJoinTheCacheUntilReleased) {
    QNL::PrefabManager* manager = QNL::PrefabManager::getInstance();
    QNL::ModelPrefab* made =
        manager->addPrefab(L"models/made.prefab", scenetest::boxMesh({0, 0, 0}, {0, 2, 0}));
    EXPECT_EQ(manager->getPrefab(L"models/made.prefab", {}), made);
    EXPECT_FLOAT_EQ(made->getModelSize(), 1.0f);
    manager->releasePrefabs();
    EXPECT_EQ(manager->size(), 0u);
}

} // namespace
