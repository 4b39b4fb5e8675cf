// Every character that the shipped configuration names, and the two birds, loaded from the
// built packs through the real description reader, animation manager, prefab manager and
// model reader: skeleton, skinned body (its bones those of the skeleton) and every clip that
// the configuration and the game ask of it, posed mid-walk. The packs are mounted in a child
// process, so that the test program keeps its own folders.
#include "tests/support/TestFiles.h"

#include <engine/core/Log.h>
#include <engine/core/StringUtils.h>
#include <engine/material/Material.h>
#include <engine/material/MaterialSheme.h>
#include <engine/material/VertexShader.h>
#include <engine/render/Graphics.h>
#include <engine/scene/AnimationManager.h>
#include <engine/scene/CharacterDescription.h>
#include <engine/scene/ModelPrefab.h>
#include <engine/scene/PrefabManager.h>
#include <engine/scene/SkeletalCharacter.h>
#include <engine/scene/TriMesh.h>

#include <plat/trove.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace shippedchars {

int failures = 0;

void fail(const std::string& what) {
    std::cerr << "FAILED: " << what << "\n";
    ++failures;
}

std::string config(const std::string& file) {
    return testsupport::readFile(std::string(BRK_DATA_DIR) + "/scripts/gameconfig/" + file);
}

void addList(std::set<std::string>& names, const std::string& list) {
    std::stringstream items(list);
    std::string item;
    while (std::getline(items, item, ','))
        names.insert(item.substr(0, item.find('|')));
}

// Every value of `key = '...'` in the text, as comma-separated lists.
void addValues(std::set<std::string>& names, const std::string& text, const std::string& key) {
    const std::regex field(key + " = '([^']*)'");
    for (std::sregex_iterator it(text.begin(), text.end(), field), end; it != end; ++it)
        addList(names, (*it)[1].str());
}

// What one character must have: its clips and its bones.
struct Needs {
    std::set<std::string> clips{"idle", "walk", "run", "work", "carry", "die"};
    std::set<std::string> bones;
    std::set<std::string> bodies; // further body prefabs the kind wears on the same skeleton
    std::string first;            // the clip of line 0, when it matters
    bool walks = true;            // moves through a "walk" clip
};

// The characters the configuration names, each with what the game asks of it.
std::map<std::string, Needs> namedCharacters() {
    std::map<std::string, Needs> named;
    const std::string living = config("living.lua");
    // People: their skeletons, the clips the citizens' code plays, the tools' and resources'
    // clips, the first-person view's, and the bones that carry goods, tools and the camera.
    std::set<std::string> people;
    addValues(people, living, "maleSkeletal");
    addValues(people, living, "femaleSkeletal");
    Needs person;
    for (const char* clip :
         {"stay", "forward", "skip", "sitdown", "standup", "build", "beat", "hunt", "throw", "sit"})
        person.clips.insert(clip);
    addValues(person.clips, living, "dieAnimationName");
    addValues(person.clips, config("resources.lua"), "transportAnimation");
    addValues(person.clips, config("world.lua"), "animations");
    addValues(person.bones, living, "resTransformBone");
    person.bones.insert("Bip01 Head");
    const std::string kits = testsupport::readFile(std::string(BRK_DATA_DIR) + "/cfg/professionKit.csv");
    const std::regex kitBone(",(Bip01 [A-Za-z0-9 ]+),");
    for (std::sregex_iterator it(kits.begin(), kits.end(), kitBone), end; it != end; ++it)
        person.bones.insert((*it)[1].str());
    for (const std::string& name : people)
        named[name] = person;
    // Animals: each kind of animalsConfig with the clips of its own entry.
    const size_t animals = living.find("animalsConfig = {");
    const std::string section = living.substr(animals, living.find("\n}\n", animals) - animals);
    const std::regex kind("\n    ([a-z_]+) = \\{");
    std::vector<std::pair<std::string, size_t>> entries;
    for (std::sregex_iterator it(section.begin(), section.end(), kind), end; it != end; ++it)
        entries.push_back({(*it)[1].str(), static_cast<size_t>(it->position())});
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t to = i + 1 < entries.size() ? entries[i + 1].second : section.size();
        const std::string entry = section.substr(entries[i].second, to - entries[i].second);
        Needs& needs = named[entries[i].first];
        for (const char* key :
             {"eatAnimations", "walkAnimations", "dieAnimations", "stayAnimation", "sleepAnimation"})
            addValues(needs.clips, entry, key);
        addValues(needs.bodies, entry, "prefab");
    }
    // The birds fly on their first line.
    for (const char* bird : {"crow", "gull"})
        named[bird].first = "fly";
    // The first-person bow: at rest and drawn, with the bone that carries the arrow.
    Needs& bow = named["bow"];
    bow.clips = {"stay", "ready"};
    bow.bones = {"Arrow"};
    bow.walks = false;
    return named;
}

void mountPacks() {
    std::filesystem::create_directories("packs");
    for (const char* folder : {"anim", "models", "materials", "msm", "shaders", "textures"}) {
        const std::string pack = std::string(folder) + ".pak";
        std::filesystem::copy_file(std::filesystem::path(BRK_PACKS_DIR) / pack,
                                   std::filesystem::path("packs") / pack,
                                   std::filesystem::copy_options::overwrite_existing);
        int checksum = 0;
        const std::string path = "packs/" + pack, name = folder;
        if (Trove::get()->AddFolder(std::wstring(path.begin(), path.end()),
                                    std::wstring(name.begin(), name.end()), checksum) != TROVE_OK)
            fail("mounting " + path);
    }
}

void checkCharacter(const std::string& name, const Needs& needs) {
    std::unique_ptr<QNL::SkeletalCharacter> made =
        QNL::loadCharFromConfig(QNL::utf8ToWide("anim/" + name + ".xml"));
    if (!made)
        return fail(name + " does not load");
    const std::shared_ptr<QNL::SkeletalCharacter> character =
        QNL::AnimationManager::getInstance()->createCharacter(made.release());
    const QNL::ModelPrefab* body = character->getBody();
    const QNL::TriMesh* mesh = body ? body->lods[0].lodMesh.get() : nullptr;
    if (!mesh)
        return fail(name + " has no body model");
    if (!mesh->getInvBindPoseBuffer())
        fail(name + "'s body is not skinned");
    // Both passes (shadows and the G-buffer) skin the body: their vertex shaders read the
    // start indices and the inverse bind poses.
    for (const QNL::TriMesh::SubMesh& sub : mesh->subMeshes()) {
        const QNL::RefPtr<QNL::Material>& material = body->lods[0].lodMaterials[sub.materialId];
        for (int pass = 0; pass < QNL::MaterialSheme::passCount && material; ++pass) {
            const QNL::RefPtr<QNL::VertexShader>& shader = material->m_passes[pass].vertexShader;
            if (!shader || shader->getResourceSlot("g_startBoneIndex").BindPoint == UINT(-1) ||
                shader->getResourceSlot("g_invBindPose").BindPoint == UINT(-1))
                fail(name + ": pass " + std::to_string(pass) + " of material " +
                     std::to_string(sub.materialId) + " does not skin");
        }
        if (!material)
            fail(name + ": no material for id " + std::to_string(sub.materialId));
    }
    if (character->getBoundsRadius() <= 0.0f)
        fail(name + " has no bounds");
    for (const std::string& bone : needs.bones)
        if (character->findBone(bone) < 0)
            fail(name + " has no bone " + bone);
    std::set<std::string> clips;
    for (size_t i = 0; i < character->getLinesCount(); ++i) {
        const QNL::AnimationLine& line = character->getLine(i);
        clips.insert(line.name);
        if (!(line.duration() > 0.0f))
            fail(name + "'s clip " + line.name + " has no length");
    }
    for (const std::string& clip : needs.clips)
        if (!clips.count(clip))
            fail(name + " has no clip " + clip);
    if (!needs.first.empty() && character->getLine(0).name != needs.first)
        fail(name + " plays " + character->getLine(0).name + " first, not " + needs.first);

    for (const std::string& other : needs.bodies) {
        character->setPrefab(QNL::utf8ToWide(other));
        if (!character->getBody() || !character->getBody()->lods[0].lodMesh)
            fail(name + " cannot wear " + other);
    }

    if (!needs.walks)
        return;
    // A quarter into the walk some joint stands off its place at the clip's start.
    const uint32_t walk = character->getAnimationIndex("walk");
    character->blendToAnimation(0.0f, walk);
    character->update(0.0f);
    character->updatePose();
    std::vector<D3DXMATRIX> start;
    for (int j = 0; j < character->getBonesCount(); ++j)
        start.push_back(character->getBoneTransformByIndex(j));
    character->update(character->getLine(walk).duration() * 0.25f);
    character->updatePose();
    float moved = 0.0f;
    for (int j = 0; j < character->getBonesCount(); ++j) {
        const D3DXMATRIX now = character->getBoneTransformByIndex(j);
        for (int k = 0; k < 16; ++k) {
            if (!std::isfinite((&now._11)[k]))
                return fail(name + " poses a joint out of range");
            moved = std::max(moved, std::fabs((&now._11)[k] - (&start[size_t(j)]._11)[k]));
        }
    }
    if (moved < 0.05f)
        fail(name + " does not move when walking");
}

void checkShippedCharacters() {
    QNL::openLogFile();
    mountPacks();
    QNL::Graphics::getInstance();
    const std::map<std::string, Needs> named = namedCharacters();
    for (const char* expected : {"man", "woman", "viking", "deer", "wolf", "sheep", "cow", "crow", "gull"})
        if (!named.count(expected))
            fail(std::string("the configuration no longer names ") + expected);
    for (const auto& [name, needs] : named)
        checkCharacter(name, needs);
    std::_Exit(failures == 0 ? 0 : 1);
}

TEST(ShippedCharactersTest, everyNamedCharacterLoadsWithItsSkeletonBodyAndClips) {
    EXPECT_EXIT(checkShippedCharacters(), ::testing::ExitedWithCode(0), "");
}

} // namespace shippedchars
