// A citizen's models: the tool in its hand, its profession kit and its carried resource are
// scene brushes that are attached, kept on their bones, replaced and removed; its status icons
// and the head point of the first-person camera.
#include "tests/game/world/LiveWorldTestSupport.h"
#include "tests/support/LogMessages.h"
#include "tests/support/ScenePrefabs.h"
#include "tests/support/StopChecks.h"

#include <engine/scene/SceneBlocks.h>
#include <game/config/ConfigDifficult.h>
#include <game/config/ResourceConfig.h>
#include <game/world/IconsConfig.h>
#include <game/world/IconsObject.h>
#include <game/world/StatusIcons.h>

#include <string>

using namespace QNL;
using namespace QNL::livetest;

namespace {


D3DXMATRIX modelsTranslation(float x, float y, float z) {
    return D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1);
}

class CitizenModelTest : public LiveWorldTest {
protected:
    CitizenModelTest() {
        testsupport::writeCharacter("citizenbody", "humans/body.prefab",
                                    {{"root"}, {"Bip01 Head", 0}, {"Bip01 R Hand", 0}, {"Kit", 0}, {"Load", 0}},
                                    testsupport::namedClips({{"chop", 1.0f}, {"idle", 1.0f}, {"walk", 1.0f}}));
        GameConfig* config = GameConfig::getInstance();
        savedTools = config->toolAnimations;
        savedKits = config->professionKits;
        savedResources = config->resourceCfgs;
        config->toolAnimations["axe"] = {{"chop", "Bip01 R Hand"}};
        config->toolAnimations["pick"] = {{"chop", "Bip01 R Hand"}};
        config->professionKits["smith"] = {"Kit", L"models/objects/apron.prefab"};
        resources["logs"].name = "logs";
        resources["logs"].weight = 1;
        resources["logs"].prefab = L"models/res/logs.prefab";
        resources["logs"].transportPrefab = L"models/res/logs_carry.prefab";
        resources["hidden"].name = "hidden";
        resources["hidden"].weight = 1;
        resources["hidden"].transportPrefab = L"models/res/hidden_carry.prefab";
        config->resourceCfgs = &resources;
        kind.resTransformBone = "Load";
        citizen = makeCitizen(&kind, 10.0f, 10.0f);
        citizen->initSkeleton("citizenbody");
        citizen->getSkeleton()->setTransform(modelsTranslation(10.0f, 2.0f, 10.0f));
        // Posed as the frame's posing job does: every joint rests at the character's place.
        citizen->getSkeleton()->update(0.0f);
        citizen->getSkeleton()->updatePose();
    }

    ~CitizenModelTest() override {
        citizen->releaseIcons();
        citizen->removeToolBrush();
        citizen.reset();
        releaseWorld();
        GameConfig* config = GameConfig::getInstance();
        config->toolAnimations = savedTools;
        config->professionKits = savedKits;
        config->resourceCfgs = savedResources;
    }

    bool inScene(const BrushHandle& brush) { return testsupport::holdsBrush(brush); }
    float brushHeight(const BrushHandle& brush) {
        return brush.getWorldMatrix()._42;
    }

    HumanConfig kind = walkerKind();
    std::shared_ptr<Human> citizen;
    ResourceCfgs resources;
    std::map<std::string, std::map<std::string, std::string>> savedTools;
    std::map<std::string, ProfessionKit> savedKits;
    ResourceCfgs* savedResources = nullptr;
};

TEST_F(CitizenModelTest, toolIsAttachedPlacedOnItsBoneReplacedAndRemoved) {
    citizen->playAnim("chop", true);
    citizen->attachTool("axe");
    const BrushHandle axe = citizen->toolBrush;
    ASSERT_TRUE(inScene(axe));
    EXPECT_EQ(brushHeight(axe), -1000.0f) << "made far below the ground";
    EXPECT_TRUE(citizen->haveBrushes());
    citizen->attachTool("axe");
    EXPECT_EQ(citizen->toolBrush.id, axe.id) << "the same tool again changes nothing";

    citizen->updateBrushes();
    EXPECT_EQ(brushHeight(axe), 2.0f) << "in the hand";
    citizen->setVisible(false);
    citizen->updateBrushes();
    EXPECT_TRUE(inScene(axe)) << "hidden, not removed";
    EXPECT_EQ(brushHeight(axe), -1000.0f);
    citizen->setVisible(true);
    citizen->updateBrushes();
    EXPECT_EQ(brushHeight(axe), 2.0f);

    citizen->attachTool("pick");
    EXPECT_FALSE(testsupport::holdsBrush(axe, L"models/objects/axe.prefab")) << "the old tool leaves the scene";
    EXPECT_TRUE(inScene(citizen->toolBrush));
    citizen->attachTool("");
    EXPECT_FALSE(citizen->toolBrush.isValid());
    EXPECT_TRUE(citizen->toolModel.empty());
    EXPECT_FALSE(citizen->haveBrushes());
}

TEST_F(CitizenModelTest, aToolNameThatIsAPathAttachesNothing) {
    citizen->playAnim("chop", true);
    for (const char* name : {"../x", "../../../../tmp/x", "sub/axe", "sub\\axe", "..", "axe..old"}) {
        citizen->attachTool("axe");
        citizen->attachTool(name);
        EXPECT_FALSE(citizen->toolBrush.isValid()) << name;
        EXPECT_TRUE(citizen->toolModel.empty()) << name;
        EXPECT_TRUE(testsupport::logContains(std::string("bad model name [") + name + "]")) << name;
    }
    citizen->attachTool("axe");
    EXPECT_TRUE(inScene(citizen->toolBrush));
}

TEST_F(CitizenModelTest, aToolWithoutABoneForTheAnimationIsRemovedAndKeepsItsName) {
    citizen->playAnim("idle", true);
    citizen->attachTool("axe");
    const BrushHandle axe = citizen->toolBrush;
    citizen->updateBrushes();
    EXPECT_FALSE(citizen->toolBrush.isValid());
    EXPECT_FALSE(testsupport::holdsBrush(axe));
    EXPECT_TRUE(testsupport::logContains("WARNING! Tool's [axe] animation [idle] not found"));
    citizen->attachTool("axe");
    EXPECT_FALSE(citizen->toolBrush.isValid()) << "the kept name does not bring the model back";
    citizen->attachTool("");
    citizen->attachTool("axe");
    EXPECT_TRUE(inScene(citizen->toolBrush));
}

TEST_F(CitizenModelTest, professionKitIsMadeOnceAndGoesWithAProfessionWithoutOne) {
    citizen->setWorkRole("smith");
    citizen->updateBrushes();
    const uint32_t kit = citizen->professionKitBrush;
    ASSERT_NE(kit, 0u);
    EXPECT_EQ(citizen->getBrushBone(kit), citizen->getSkeleton()->findBone("Kit"));
    EXPECT_TRUE(inScene(citizen->getBrushHandle(kit)));
    citizen->updateBrushes();
    EXPECT_EQ(citizen->professionKitBrush, kit) << "not rebuilt from frame to frame";
    EXPECT_EQ(citizen->getBrushesCount(), 1u);

    citizen->removeProfessionKitBrush();
    EXPECT_EQ(citizen->getBrushesCount(), 0u);
    citizen->updateBrushes();
    EXPECT_NE(citizen->professionKitBrush, 0u) << "the next update attaches it again";

    const BrushHandle handle = citizen->getBrushHandle(citizen->professionKitBrush);
    citizen->setWorkRole("kitless_role");
    citizen->updateBrushes();
    EXPECT_EQ(citizen->professionKitBrush, 0u);
    EXPECT_EQ(citizen->getBrushesCount(), 0u);
    EXPECT_FALSE(testsupport::holdsBrush(handle));
}

TEST_F(CitizenModelTest, carriedResourceModelFollowsTheLoad) {
    AnimalConfig horseKind = makeKind("horse", "Grazer", false);
    auto horse = makeAnimal(horseKind, 12.0f, 12.0f);
    const struct {
        const char* resource;
        bool riding;
        bool shown;
    } cases[] = {
        {"logs", false, true},
        {"hidden", false, false}, // a transport model without a ground model shows nothing
        {"logs", true, false},    // nothing while riding
        {nullptr, false, false},  // empty hands
    };
    for (const auto& c : cases) {
        citizen->clearStorage();
        if (c.resource)
            citizen->setResourceCount(c.resource, 2);
        if (c.riding)
            citizen->setSaddleAnimal(horse);
        else
            citizen->resetSaddleAnimal();
        citizen->removeResourceBrush();
        citizen->resourceBrush = citizen->addBrush("models/res/old.prefab");
        const BrushHandle old = citizen->getBrushHandle(citizen->resourceBrush);
        citizen->attachResource();
        const std::string label = std::string(c.resource ? c.resource : "none") + (c.riding ? " riding" : "");
        EXPECT_FALSE(testsupport::holdsBrush(old, L"models/res/old.prefab")) << label << ": the old model goes first";
        EXPECT_EQ(citizen->resourceBrush != 0, c.shown) << label;
        EXPECT_EQ(citizen->getBrushesCount(), c.shown ? 1u : 0u) << label;
        if (c.shown) {
            EXPECT_EQ(citizen->getBrushBone(citizen->resourceBrush), citizen->getSkeleton()->findBone("Load"))
                << label;
        }
    }
    citizen->resetSaddleAnimal();
}

TEST_F(CitizenModelTest, statusIconsComeWithTheFirstShownIcon) {
    initCitizenIcons();
    citizen->hideStatusIcon(1);
    EXPECT_EQ(citizen->getIcons(), nullptr) << "hiding makes nothing";
    citizen->showStatusIcon(1);
    ASSERT_NE(citizen->getIcons(), nullptr);
    EXPECT_EQ(citizen->getIcons()->getOwner(), citizen->getUID());
    EXPECT_TRUE(citizen->getIcons()->isIconShown(1));
    citizen->hideStatusIcon(1);
    EXPECT_FALSE(citizen->getIcons()->isIconShown(1));
    citizen->setDiseaseTooltip("@plague@");
    EXPECT_TRUE(citizen->getIcons()->isIconShown(2));
    EXPECT_EQ(citizen->getIcons()->getIcon(2).tooltip, "@plague@");
}

TEST_F(CitizenModelTest, statusIconBeforeTheIconSetIsFilledStops) {
    const bool filled = workerIconsConfig.initialised;
    workerIconsConfig.initialised = false;
    EXPECT_STOPS_LOGGING(citizen->showStatusIcon(0), "ERROR! Workers icons not initialized");
    workerIconsConfig.initialised = filled;
}

TEST_F(CitizenModelTest, headPointIsTheOffsetInTheHeadBoneOrTheGroundPosition) {
    const D3DXVECTOR3 head = Human::getHeadPosition(*citizen, D3DXVECTOR2(0.5f, 0.25f));
    EXPECT_EQ(head, D3DXVECTOR3(10.5f, 2.0f, 10.25f));
    FirstPersonCameraSettings row;
    row.heightOffset = 0.5f;
    row.forwardOffset = 0.25f;
    EXPECT_EQ(citizen->getHeadPosition(row), head);

    auto headless = makeCitizen(&kind, 20.0f, 30.0f);
    headless->initSkeleton("beast");
    const D3DXVECTOR3 ground = Human::getHeadPosition(*headless, D3DXVECTOR2(0.5f, 0.25f));
    EXPECT_EQ(ground, D3DXVECTOR3(20.0f, headless->getHeight(), 30.0f))
        << "no head bone: the offsets do nothing";
}

} // namespace
