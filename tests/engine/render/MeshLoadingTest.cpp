#include "RenderTestSupport.h"

#include <engine/scene/TriMesh.h>

#include <plat/anim.h>

#include <boost/make_shared.hpp>

#include <cstring>

namespace {

using rendertest::logHas;

struct MeshfileSub {
    uint16_t vertices;
    uint32_t indices;
};

// A model file of the sub-meshes; version 514 carries bone indices and weights, and the
// bones (named, with one inverse bind pose each, the pose's first float its bone number).
// Vertex v of a sub-mesh has position x = v and, in version 514, bone index v % bones.
std::string meshfileModel(uint16_t version, const std::vector<MeshfileSub>& subs,
                          const std::vector<std::string>& bones = {}) {
    std::string file(84, '\0');
    auto put32 = [](std::string& to, size_t at, uint32_t value) { std::memcpy(&to[at], &value, 4); };
    std::memcpy(&file[0], &version, 2);
    put32(file, 80, static_cast<uint32_t>(subs.size()));
    const size_t record = version == 514 ? 44 : 36;
    for (const MeshfileSub& sub : subs) {
        std::string head(10, '\0');
        put32(head, 0, 7);
        std::memcpy(&head[4], &sub.vertices, 2);
        put32(head, 6, sub.indices);
        file += head;
        for (uint16_t v = 0; v < sub.vertices; ++v) {
            std::string vertex(record, '\0');
            const float x = v;
            std::memcpy(&vertex[0], &x, 4);
            vertex[12] = 127; // tangent +x
            vertex[17] = 127; // bitangent +y
            vertex[22] = 127; // normal +z
            if (version == 514 && !bones.empty())
                vertex[36] = static_cast<char>(v % bones.size());
            file += vertex;
        }
        for (uint32_t i = 0; i < sub.indices; ++i) {
            const uint16_t index = static_cast<uint16_t>(i % sub.vertices);
            file.append(reinterpret_cast<const char*>(&index), 2);
        }
        if (version == 513)
            file.append(2, '\0');
    }
    if (version == 514 && !bones.empty()) {
        put32(file, 68, static_cast<uint32_t>(file.size()));
        put32(file, 72, static_cast<uint32_t>(bones.size()));
        for (const std::string& bone : bones) {
            const uint32_t length = static_cast<uint32_t>(bone.size());
            file.append(reinterpret_cast<const char*>(&length), 4);
            file += bone;
        }
        for (size_t b = 0; b < bones.size(); ++b) {
            float pose[16] = {static_cast<float>(b)};
            file.append(reinterpret_cast<const char*>(pose), sizeof(pose));
        }
    }
    return file;
}

class MeshLoadingTest : public rendertest::RenderTest {};

TEST_F(MeshLoadingTest, AMeshIsPackedIntoNamedStaticBuffersOncePerKey) {
    testsupport::writeFile("models/house.mdl", meshfileModel(512, {{1000, 300}, {200, 60}}));
    QNL::Graphics& g = graphics();
    QNL::RefPtr<QNL::TriMesh> mesh = g.LoadTriMesh(L"Models\\House.MDL", {});
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->getName(), L"models/house.mdl");
    EXPECT_EQ(g.LoadTriMesh(L"models/house.mdl", {}), mesh);
    EXPECT_EQ(g.meshes.count(), 1u);

    ASSERT_TRUE(mesh->getVertexBuffer() && mesh->getIndexBuffer());
    EXPECT_EQ(mesh->getVertexBuffer()->name(), "VB for [models/house.mdl] vc= 1200, vsize=32");
    EXPECT_EQ(mesh->getIndexBuffer()->name(), "IB for [models/house.mdl]");
    EXPECT_EQ(mesh->getVertexBuffer()->byteWidth(), 1200u * 32u);
    EXPECT_EQ(mesh->getVertexBuffer()->description().Usage, D3D11_USAGE_IMMUTABLE);
    EXPECT_EQ(mesh->getIndexBuffer()->byteWidth(), 360u * 2u);
    ASSERT_EQ(mesh->subMeshes().size(), 2u);
    EXPECT_EQ(mesh->subMeshes()[1].firstIndex, 300u);
    EXPECT_EQ(mesh->subMeshes()[1].indexCount, 60u);
    EXPECT_EQ(mesh->subMeshes()[1].baseVertex, 1000u);
    // Mesh layout: position at 0, tangent at 24 with its handedness, normal at 28.
    const std::vector<uint8_t>& vertices = mesh->subMeshes()[1].vertices;
    float x = 0;
    std::memcpy(&x, &vertices[32 * 5], 4);
    EXPECT_EQ(x, 5.0f);
    EXPECT_EQ(static_cast<int8_t>(vertices[32 * 5 + 24]), 127);
    // Tangent +x, bitangent +y, normal +z: dot(cross(T, N), B) < 0, a left-handed frame.
    EXPECT_EQ(static_cast<int8_t>(vertices[32 * 5 + 27]), -127);
    EXPECT_EQ(static_cast<int8_t>(vertices[32 * 5 + 30]), 127);
}

TEST_F(MeshLoadingTest, ASkeletonReordersTheBonesOnlyOnTheFirstLoad) {
    testsupport::writeFile("models/deer.mdl", meshfileModel(514, {{8, 6}}, {"spine", "head", "tail"}));
    testsupport::writeFile("models/wolf.mdl", meshfileModel(514, {{8, 6}}, {"spine", "head", "tail"}));
    QNL::Graphics& g = graphics();
    auto skeleton = boost::make_shared<ozz::animation::Skeleton>(std::vector<std::string>{"tail", "spine", "head"});

    QNL::RefPtr<QNL::TriMesh> deer = g.LoadTriMesh(L"models/deer.mdl", skeleton);
    ASSERT_TRUE(deer);
    ASSERT_TRUE(deer->getInvBindPoseBuffer());
    EXPECT_EQ(deer->getInvBindPoseBuffer()->byteWidth(), 3u * 64u);
    EXPECT_EQ(deer->getInvBindPoseBuffer()->name(), "invBindPose[models/deer.mdl]");
    EXPECT_EQ(deer->boneNames(), (std::vector<std::string>{"tail", "spine", "head"}));
    EXPECT_EQ(deer->invBindPoses()[0][0], 2.0f); // "tail", bone 2 of the file
    EXPECT_EQ(deer->getVertexBuffer()->name(), "VB for [models/deer.mdl] vc= 8, vsize=40");
    // File bones spine 0, head 1, tail 2 become joints 1, 2, 0.
    const uint8_t expected[] = {1, 2, 0, 1, 2, 0, 1, 2};
    for (int v = 0; v < 8; ++v)
        EXPECT_EQ(deer->subMeshes()[0].vertices[40 * v + 32], expected[v]) << v;

    QNL::RefPtr<QNL::TriMesh> wolf = g.LoadTriMesh(L"models/wolf.mdl", {});
    EXPECT_EQ(g.LoadTriMesh(L"models/wolf.mdl", skeleton), wolf);
    EXPECT_FALSE(wolf->getInvBindPoseBuffer());
    EXPECT_EQ(wolf->boneNames(), (std::vector<std::string>{"spine", "head", "tail"}));
}

// A broken model, a mod's as well as ours, is refused with its line: no mesh, nothing
// registered, and the game goes on.
TEST_F(MeshLoadingTest, BrokenModelsGiveNoMeshAndTheirLine) {
    testsupport::writeFile("models/noindex.mdl", meshfileModel(513, {{4, 0}}));
    testsupport::writeFile("models/empty.mdl", meshfileModel(512, {{0, 0}}));
    testsupport::writeFile("models/cut.mdl", meshfileModel(512, {{40, 30}}).substr(0, 600));
    testsupport::writeFile("models/nothing.mdl", meshfileModel(512, {}));
    testsupport::writeFile("models/old.mdl", meshfileModel(511, {{4, 3}}));
    std::string bones = meshfileModel(514, {{4, 3}}, {"a"});
    testsupport::writeFile("models/bones.mdl", bones);
    const struct {
        const wchar_t* file;
        const char* line;
        const char* failed;
    } cases[] = {
        {L"models/noindex.mdl", "Zero index count on materialID=7",
         "LoadTriMesh(models/noindex.mdl) FAILED: no mesh"},
        {L"models/empty.mdl", "Zero vertex count on materialID=7",
         "LoadTriMesh(models/empty.mdl) FAILED: no mesh"},
        {L"Models/Missing.mdl", "Model [models/missing.mdl] NOT FOUND!",
         "LoadTriMesh(Models/Missing.mdl) FAILED: no mesh"},
        {L"models/cut.mdl", "Model [models/cut.mdl] is truncated: 1440 bytes wanted at byte 94 of 600",
         "LoadTriMesh(models/cut.mdl) FAILED: no mesh"},
        {L"models/nothing.mdl", "No vertices. FAILED!", "LoadTriMesh(models/nothing.mdl) FAILED: no mesh"},
        {L"models/old.mdl", "LoadTriMesh(models/old.mdl) FAILED: no mesh",
         "LoadTriMesh(models/old.mdl) FAILED: no mesh"},
    };
    QNL::Graphics& g = graphics();
    const size_t registered = g.meshes.size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_FALSE(g.LoadTriMesh(c.file, {}));
        EXPECT_TRUE(logHas(c.line));
        EXPECT_TRUE(logHas(c.failed));
        EXPECT_EQ(g.meshes.size(), registered);
    }
    testsupport::writeFile("models/cut.mdl", meshfileModel(512, {{40, 30}}));
    EXPECT_TRUE(g.LoadTriMesh(L"models/cut.mdl", {})) << "a refused model is read again once mended";
    // A model made for a skeleton of another bone count is refused the same way.
    EXPECT_FALSE(g.LoadTriMesh(L"models/bones.mdl",
                               boost::make_shared<ozz::animation::Skeleton>(std::vector<std::string>{"a", "b"})));
    EXPECT_TRUE(logHas("Can't remap bones 1<=>2"));
    EXPECT_TRUE(logHas("LoadTriMesh(models/bones.mdl) FAILED: no mesh"));
    EXPECT_EQ(g.meshes.size(), registered + 1) << "only the mended model is registered";
}

} // namespace
