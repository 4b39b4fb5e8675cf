// Every prefab of the built models pack, loaded through the real prefab manager and model
// reader on the render device, with its materials from the built packs. The packs are
// mounted in a child process, so that the test program keeps its own folders.
#include "tests/support/LogMessages.h"
#include "tests/support/TestFiles.h"

#include <engine/core/FS.h>
#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>
#include <engine/core/WideToNarrow.h>
#include <engine/material/MaterialSheme.h>
#include <engine/render/Graphics.h>
#include <engine/scene/PrefabManager.h>

#include <plat/trove.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

int failures = 0;

void fail(const std::string& what) {
    std::cerr << "FAILED: " << what << "\n";
    ++failures;
}

void mountPacks() {
    std::filesystem::create_directories("packs");
    for (const char* folder : {"models", "materials", "msm", "shaders", "textures"}) {
        const std::string pack = std::string(folder) + ".pak";
        std::filesystem::copy_file(std::filesystem::path(BRK_PACKS_DIR) / pack,
                                   std::filesystem::path("packs") / pack,
                                   std::filesystem::copy_options::overwrite_existing);
        int checksum = 0;
        const std::string path = "packs/" + pack;
        const std::string name = folder;
        if (Trove::get()->AddFolder(std::wstring(path.begin(), path.end()),
                                    std::wstring(name.begin(), name.end()), checksum) != TROVE_OK)
            fail("mounting " + path);
    }
}

// Every file below folder whose name ends with extension.
void listFiles(const std::wstring& folder, const std::wstring& extension, std::vector<std::wstring>& out) {
    std::vector<std::wstring> names, folders;
    Trove::get()->GetFiles(folder, names);
    for (const std::wstring& name : names)
        if (name.size() > extension.size() &&
            name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
            out.push_back(folder + L"/" + name);
    Trove::get()->GetSubDirectories(folder, folders);
    for (const std::wstring& sub : folders)
        listFiles(folder + L"/" + sub, extension, out);
}

std::string text(const std::wstring& path) {
    return QNL::FS::readFile(path).toString();
}

// Radius ranges by folder: buildings and trees are large, piles and plants small, tools
// smaller still; the world's objects run from a fish to a tornado.
const std::map<std::string, std::pair<float, float>> radiusByKind = {
    {"buildings", {0.7f, 8.0f}}, {"objects", {0.2f, 40.0f}}, {"trees", {0.3f, 6.0f}},
    {"rocks", {0.8f, 3.0f}},     {"plants", {0.1f, 1.2f}},   {"res", {0.1f, 1.6f}},
    {"props", {0.3f, 0.6f}},     {"animals", {0.5f, 2.0f}},  {"people", {0.8f, 1.2f}},
    {"tree", {0.1f, 2.0f}}};

void checkPrefab(const std::wstring& name, std::set<std::string>& boxes) {
    const std::string label = QNL::wideToNarrow(name);
    QNL::ModelPrefab* prefab = QNL::PrefabManager::getInstance()->getPrefab(name, {});
    const QNL::TriMesh* mesh = prefab->lods[0].lodMesh.get();
    if (!mesh)
        return fail(label + " has no model");
    if (!testsupport::logContains("Model [" + QNL::wideToNarrow(prefab->lods[0].lodMesh->getName()) +
                                  "] has "))
        fail(label + ": no load line for its model");
    for (const QNL::TriMesh::SubMesh& sub : mesh->subMeshes()) {
        const QNL::RefPtr<QNL::Material>& material = prefab->lods[0].lodMaterials[sub.materialId];
        if (!material || !material->m_sheme)
            fail(label + ": sub-mesh of material id " + std::to_string(sub.materialId) + " has no material");
    }
    const std::smatch kind = [&] {
        std::smatch m;
        static const std::regex folder("models/([a-z]+)/");
        std::regex_search(label, m, folder);
        return m;
    }();
    const auto range = radiusByKind.find(kind[1].str());
    if (range == radiusByKind.end())
        return fail(label + ": unknown kind of model");
    if (mesh->sphereRadius < range->second.first || mesh->sphereRadius > range->second.second)
        fail(label + ": radius " + std::to_string(mesh->sphereRadius) + " outside its kind's range");
    const std::string box = std::to_string(mesh->boxMin.x) + std::to_string(mesh->boxMin.y) +
                            std::to_string(mesh->boxMax.x) + std::to_string(mesh->boxMax.y) +
                            std::to_string(mesh->boxMax.z);
    if (!boxes.insert(box).second)
        fail(label + ": the same box as another model");
}

void checkShippedModels() {
    QNL::openLogFile();
    mountPacks();
    QNL::Graphics::getInstance();
    if (!QNL::FS::fileExists(L"msm/Default.msm"))
        fail("msm/Default.msm is missing");
    std::vector<std::wstring> materials;
    listFiles(L"materials", L".mtl", materials);
    const std::regex scheme("<sheme res=\"([^\"]+)\"");
    for (const std::wstring& material : materials) {
        std::smatch found;
        const std::string body = text(material);
        if (!std::regex_search(body, found, scheme) || !QNL::FS::fileExists(QNL::utf8ToWide(found[1].str())))
            fail(QNL::wideToNarrow(material) + " names no shipped scheme");
    }
    std::vector<std::wstring> prefabs;
    listFiles(L"models", L".prefab", prefabs);
    if (prefabs.size() < 70)
        fail("only " + std::to_string(prefabs.size()) + " prefabs shipped");
    std::set<std::string> boxes;
    for (const std::wstring& prefab : prefabs)
        checkPrefab(prefab, boxes);
    // Every prefab that the configuration names is shipped.
    const std::regex named("(models/[a-z_]+/[A-Za-z0-9_]+\\.prefab)");
    std::set<std::wstring> shipped(prefabs.begin(), prefabs.end());
    for (const char* config : {"scripts/gameconfig/sources.lua", "scripts/gameconfig/resources.lua",
                               "scripts/gameconfig/plants.lua", "scripts/gameconfig/living.lua",
                               "scripts/gameconfig/buildings.lua", "cfg/professionKit.csv"}) {
        const std::string body = testsupport::readFile(std::string(BRK_DATA_DIR) + "/" + config);
        for (std::sregex_iterator it(body.begin(), body.end(), named), end; it != end; ++it)
            if (!shipped.count(QNL::utf8ToWide((*it)[1].str())))
                fail(std::string(config) + " names " + (*it)[1].str() + ", which is not shipped");
    }
    QNL::PrefabManager::getInstance()->releasePrefabs();
    QNL::Graphics::destroyInstance();
    std::_Exit(failures == 0 ? 0 : 1);
}

TEST(ShippedModelsTest, everyShippedPrefabLoadsWithItsModelAndMaterials) {
    EXPECT_EXIT(checkShippedModels(), ::testing::ExitedWithCode(0), "");
}

} // namespace
