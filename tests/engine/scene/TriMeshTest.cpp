// Reading model files: layouts of the three versions, bounds and the load line, packing,
// bone remapping, segment picks, and the files that stop the program.
#include "ModelFiles.h"

#include "tests/support/LogMessages.h"
#include "tests/support/TestFiles.h"

#include <engine/core/Log.h>

#include <cfloat>
#include <cstring>

#include <gtest/gtest.h>

namespace {

using scenetest::modelFile;
using scenetest::SubSpec;
using scenetest::triangle;

class TriMeshTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QNL::openLogFile()); }

    QNL::RefPtr<QNL::TriMesh> load(const std::string& path, const std::string& bytes) {
        testsupport::writeFile(path, bytes);
        QNL::RefPtr<QNL::TriMesh> mesh(new QNL::TriMesh());
        EXPECT_TRUE(mesh->Load(std::wstring(path.begin(), path.end())));
        return mesh;
    }
};

const SubSpec quad = {3, {{0, 0, 0}, {2, 0, 0}, {2, 4, 0}, {0, 4, 6}}, {0, 1, 2, 0, 2, 3}};

TEST_F(TriMeshTest, aStaticModelLoadsWithItsBoundsAndLogsThem) {
    auto mesh = load("models/box.mdl", modelFile(512, {quad, triangle({1, 1, 1}, {1, 2, 1}, {2, 1, 1}, 5)}));
    EXPECT_TRUE(
        testsupport::logHas("Model [models/box.mdl] has 3 tris / 7 verts, aabb[(0, 0, 0), (2, 4, 6)], "
                            "bs[(1, 2, 3), 3.74166]"));
    EXPECT_EQ(mesh->vertexFormat, QNL::TriMesh::staticVertexFormat);
    ASSERT_EQ(mesh->subMeshes().size(), 2u);
    EXPECT_EQ(mesh->subMeshes()[0].materialId, 3u);
    EXPECT_EQ(mesh->subMeshes()[1].materialId, 5u);
    EXPECT_EQ(mesh->subMeshes()[0].vertices.size(), 4u * 32u);
    EXPECT_EQ(mesh->boxHalfSize, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(mesh->boxCenter, D3DXVECTOR3(1, 2, 3));
    EXPECT_FLOAT_EQ(mesh->sphereRadius, 3.7416575f);
    // Colour moves from byte 32 of the record to byte 12 of the vertex.
    EXPECT_EQ(mesh->subMeshes()[0].vertices[32 * 3 + 12], 0x43);
}

TEST_F(TriMeshTest, aSkinnedModelKeepsBoneIndicesAndWeightsAfterTheNormal) {
    auto mesh = load("models/deer.mdl", modelFile(514, {quad}, {"spine", "head", "tail"}));
    EXPECT_EQ(mesh->vertexFormat, QNL::TriMesh::skinnedVertexFormat);
    const std::vector<uint8_t>& v = mesh->subMeshes()[0].vertices;
    ASSERT_EQ(v.size(), 4u * 40u);
    EXPECT_EQ(v[40 * 1 + 32], 1);
    EXPECT_EQ(v[40 * 1 + 33], 1);
    EXPECT_EQ(v[40 * 1 + 34], 2);
    EXPECT_EQ(v[40 * 1 + 36], 255);
    EXPECT_EQ(mesh->boneNames(), (std::vector<std::string>{"spine", "head", "tail"}));
    ASSERT_EQ(mesh->invBindPoses().size(), 3u);
    EXPECT_EQ(mesh->invBindPoses()[2][0], 2.0f);
}

TEST_F(TriMeshTest, extraEntriesOfVersion513AreSkipped) {
    SubSpec first = quad;
    first.extras = 3;
    auto mesh =
        load("models/extra.mdl", modelFile(513, {first, triangle({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, 7)}));
    ASSERT_EQ(mesh->subMeshes().size(), 2u);
    EXPECT_EQ(mesh->subMeshes()[1].materialId, 7u);
    EXPECT_EQ(mesh->subMeshes()[1].indices, (std::vector<uint16_t>{0, 1, 2}));
}

// A material id past a prefab level's 24 slots is the draws' to skip, not a damaged file.
TEST_F(TriMeshTest, aSubMeshPastTheMaterialSlotsLoadsWithItsId) {
    auto mesh = load("models/slot.mdl", modelFile(512, {quad, triangle({0, 0, 0}, {0, 1, 0}, {1, 0, 0}, 24)}));
    ASSERT_EQ(mesh->subMeshes().size(), 2u);
    EXPECT_EQ(mesh->subMeshes()[1].materialId, 24u);
}

TEST_F(TriMeshTest, unknownVersionsAreRefusedWithoutSubMeshes) {
    for (uint16_t version : {511, 515}) {
        testsupport::writeFile("models/old.mdl", modelFile(version, {quad}));
        QNL::RefPtr<QNL::TriMesh> mesh(new QNL::TriMesh());
        EXPECT_FALSE(mesh->Load(L"models/old.mdl")) << version;
        EXPECT_TRUE(mesh->subMeshes().empty()) << version;
    }
}

TEST_F(TriMeshTest, theTangentCarriesTheFrameHandedness) {
    const struct {
        int8_t bitangentY;
        int8_t handedness;
    } cases[] = {{127, -127}, {-127, 127}};
    for (const auto& c : cases) {
        auto mesh = load("models/frame.mdl", modelFile(512, {quad}, {}, c.bitangentY));
        EXPECT_EQ(static_cast<int8_t>(mesh->subMeshes()[0].vertices[27]), c.handedness) << int(c.bitangentY);
        EXPECT_EQ(static_cast<int8_t>(mesh->subMeshes()[0].vertices[24]), 127);
        EXPECT_EQ(static_cast<int8_t>(mesh->subMeshes()[0].vertices[30]), 127);
    }
}

TEST_F(TriMeshTest, packedIndicesCountFromTheWholeVertexBuffer) {
    SubSpec six = {1, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 2, 0}, {1, 2, 0}}, {0, 1, 2, 3, 4, 5}};
    auto mesh = load("models/two.mdl", modelFile(512, {quad, six}));
    uint32_t vertices = 0, stride = 0, indices = 0;
    mesh->getBufferSizes(vertices, stride, indices);
    EXPECT_EQ(vertices, 10u);
    EXPECT_EQ(stride, 32u);
    EXPECT_EQ(indices, 12u);
    std::vector<uint8_t> vertexBytes(size_t(vertices) * stride);
    std::vector<uint16_t> indexValues(indices);
    mesh->fillBuffers(vertexBytes.data(), indexValues.data());
    EXPECT_EQ(indexValues[6], 4);
    EXPECT_EQ(indexValues[11], 9);
    EXPECT_EQ(mesh->subMeshes()[1].baseVertex, 4u);
    EXPECT_EQ(mesh->subMeshes()[1].firstIndex, 6u);
    EXPECT_TRUE(std::equal(mesh->subMeshes()[1].vertices.begin(), mesh->subMeshes()[1].vertices.end(),
                           vertexBytes.begin() + 4 * 32));
}

TEST_F(TriMeshTest, bonesFollowTheSkeletonOrder) {
    auto mesh = load("models/rig.mdl", modelFile(514, {quad}, {"a", "b", "c"}));
    EXPECT_TRUE(mesh->remapBonesOrder({"c", "a", "b"}));
    EXPECT_EQ(mesh->boneNames(), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(mesh->invBindPoses()[0][0], 2.0f);
    EXPECT_EQ(mesh->invBindPoses()[1][0], 0.0f);
    // Vertex 0 has file bones (0, 1, 2, 0).
    const uint8_t* bones = &mesh->subMeshes()[0].vertices[32];
    EXPECT_EQ(std::vector<uint8_t>(bones, bones + 4), (std::vector<uint8_t>{1, 2, 0, 1}));
    // Another bone count is refused and leaves the mesh as it was.
    EXPECT_FALSE(mesh->remapBonesOrder({"a", "b", "c", "d"}));
    EXPECT_TRUE(testsupport::logHas("Can't remap bones 3<=>4"));
    EXPECT_EQ(mesh->boneNames(), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(std::vector<uint8_t>(bones, bones + 4), (std::vector<uint8_t>{1, 2, 0, 1}));

    // A rig of 257 joints in reverse order puts the weighed bone "j0" of vertex 0 at joint
    // 256, which its byte cannot name: refused, the mesh as it was, where the byte became 0.
    std::vector<std::string> many;
    for (int j = 0; j < 257; ++j)
        many.push_back("j" + std::to_string(j));
    auto large = load("models/large.mdl", modelFile(514, {quad}, many));
    const std::vector<std::string> reversed(many.rbegin(), many.rend());
    EXPECT_FALSE(large->remapBonesOrder(reversed));
    EXPECT_TRUE(testsupport::logHas(
        "Can't remap bones: bone [j0] is joint 256 of the skeleton, past the 256 a vertex can name"));
    EXPECT_EQ(large->boneNames(), many);
    const uint8_t* largeBones = &large->subMeshes()[0].vertices[32];
    EXPECT_EQ(std::vector<uint8_t>(largeBones, largeBones + 4), (std::vector<uint8_t>{0, 1, 2, 0}));
    // Past joint 255 only a bone that no vertex names (j100): the mesh remaps.
    std::vector<std::string> swapped = many;
    std::swap(swapped[100], swapped[256]);
    EXPECT_TRUE(large->remapBonesOrder(swapped));
    EXPECT_EQ(large->boneNames()[256], "j100");
    EXPECT_EQ(std::vector<uint8_t>(largeBones, largeBones + 4), (std::vector<uint8_t>{0, 1, 2, 0}));
}

TEST_F(TriMeshTest, aMeshWithoutBonesMakesNoBindPoseBuffer) {
    auto mesh = load("models/plain.mdl", modelFile(512, {quad}));
    EXPECT_FALSE(mesh->createInvBindPoses());
    EXPECT_FALSE(mesh->getInvBindPoseBuffer());
}

TEST_F(TriMeshTest, aSegmentHitsTheNearestTriangleFacingIt) {
    // Two triangles facing -z at z = 1 and z = 3, and one at z = 2 facing +z.
    auto facingMinusZ = [](float z) { return triangle({0, 0, z}, {0, 4, z}, {4, 0, z}); };
    auto mesh =
        load("models/pick.mdl",
             modelFile(512, {facingMinusZ(3), triangle({0, 0, 2}, {4, 0, 2}, {0, 4, 2}), facingMinusZ(1)}));
    const struct {
        D3DXVECTOR3 start, end;
        bool hits;
        float z;
    } cases[] = {
        {{1, 1, -5}, {1, 1, 5}, true, 1},     // through all three: the nearest
        {{1, 1, -5}, {1, 1, 0.9f}, false, 0}, // ends before the first
        {{1, 1, 2.5f}, {1, 1, 5}, true, 3},   // starts behind the first two
        {{1, 1, 5}, {1, 1, -5}, true, 2},     // from the other side only the +z one faces it
        {{5, 5, -5}, {5, 5, 5}, false, 0},    // beside them
    };
    for (const auto& c : cases) {
        D3DXVECTOR3 hit(-1, -1, -1);
        EXPECT_EQ(mesh->intersectSegment(c.start, c.end, hit), c.hits) << c.start.z << " " << c.end.z;
        if (c.hits)
            EXPECT_FLOAT_EQ(hit.z, c.z);
        else
            EXPECT_EQ(hit, D3DXVECTOR3(-1, -1, -1));
    }
}

// Files the reader refuses (a mod's model as well as ours): each is logged with its line,
// Load answers false and leaves the mesh empty, and nothing is read past the end of the file.
TEST_F(TriMeshTest, damagedModelFilesAreRefusedWithALineNamingThem) {
    const std::string good = modelFile(514, {quad}, {"a", "b", "c"});
    std::string indexPast = modelFile(512, {quad});
    indexPast[84 + 10 + 4 * 36 + 2 * 2] = 9; // third index of the sub-mesh: 9 of 4 vertices
    std::string boneOffsetPast = good;
    const uint32_t farAway = 100000;
    std::memcpy(&boneOffsetPast[68], &farAway, 4);
    std::string boneNameLong = good;
    const uint32_t longName = 5000;
    std::memcpy(&boneNameLong[good.size() - 3 * 64 - 3 * 5], &longName, 4);
    std::string zeroName = good;
    std::memset(&zeroName[good.size() - 3 * 64 - 3 * 5], 0, 4);
    std::string twoBones = good;
    const uint32_t two = 2;
    std::memcpy(&twoBones[72], &two, 4);
    SubSpec wideIndices = quad;
    wideIndices.indices.assign(65538, 0);
    SubSpec big = {0, std::vector<D3DXVECTOR3>(40000, D3DXVECTOR3(0, 0, 0)), {0, 1, 2}};
    SubSpec bigger = {0, std::vector<D3DXVECTOR3>(30000, D3DXVECTOR3(0, 0, 0)), {0, 1, 2}};
    const struct {
        const char* file;
        std::string bytes;
        const char* line;
    } cases[] = {
        {"models/none.mdl", "", "Model [models/none.mdl] NOT FOUND!"},
        {"models/short.mdl", good.substr(0, 40),
         "Model [models/short.mdl] is truncated: 52 bytes wanted at byte 16 of 40"},
        {"models/cut.mdl", good.substr(0, 200),
         "Model [models/cut.mdl] is truncated: 176 bytes wanted at byte 94 of 200"},
        {"models/noindices.mdl", good.substr(0, 84 + 10 + 4 * 44 + 5),
         "Model [models/noindices.mdl] is truncated: 12 bytes wanted at byte 270 of 275"},
        {"models/index.mdl", indexPast,
         "Model [models/index.mdl] refused: sub-mesh 0 index 2 is 9, past its 4 vertices"},
        {"models/bones.mdl", twoBones,
         "Model [models/bones.mdl] refused: sub-mesh 0 vertex 0 names bone 2 of 2"},
        {"models/far.mdl", boneOffsetPast, "seekp FAILED"},
        {"models/name.mdl", boneNameLong, "Model [models/name.mdl] is truncated: 5000 bytes wanted at byte"},
        {"models/zero.mdl", zeroName, "Zero length string"},
        {"models/novertex.mdl", modelFile(512, {{2, {}, {0, 1, 2}}}), "Zero vertex count on materialID=2"},
        {"models/noindex.mdl", modelFile(512, {{4, {{0, 0, 0}}, {}}}), "Zero index count on materialID=4"},
        {"models/odd.mdl", modelFile(512, {{6, {{0, 0, 0}}, {0, 0, 0, 0}}}),
         "Incorrect index count (4)on materialID=6"},
        {"models/faces.mdl", modelFile(512, {quad, wideIndices}), "Too many faces on submesh 1"},
        {"models/verts.mdl", modelFile(512, {big, bigger}), "Too many vertices"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        if (!c.bytes.empty())
            testsupport::writeFile(c.file, c.bytes);
        const std::wstring name(c.file, c.file + std::strlen(c.file));
        QNL::RefPtr<QNL::TriMesh> mesh(new QNL::TriMesh());
        EXPECT_FALSE(mesh->Load(name));
        EXPECT_TRUE(testsupport::logContains(c.line)) << c.line;
        EXPECT_TRUE(mesh->subMeshes().empty());
        EXPECT_TRUE(mesh->boneNames().empty());
        EXPECT_TRUE(mesh->invBindPoses().empty());
        EXPECT_EQ(mesh->vertexFormat, QNL::TriMesh::staticVertexFormat);
        EXPECT_EQ(mesh->sphereRadius, 0.0f);
        EXPECT_EQ(mesh->boxMin.x, FLT_MAX);
    }
}

} // namespace
