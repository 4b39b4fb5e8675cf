// Buildings: storage classes by the hash of their names, the shared smoke and fire
// gradients, and the shared status-icon sets.
#include "game/buildings/Building.h"
#include "game/config/BuildingConfig.h"
#include "game/citizens/Human.h"
#include "game/world/StatusIcons.h"

#include "plat/testing/copies.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/LogMessages.h"

#include <engine/core/Log.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

using namespace QNL;

namespace {

TEST(StorageClasses, theFourClassesAreTheHashesOfTheirNames) {
    const struct {
        const char* name;
        uint32_t constant;
        uint32_t value;
    } cases[] = {
        {"WATER", storageClassWater, 0x23C93EE4u},
        {"DEFAULT", storageClassDefault, 0xA489D0DFu},
        {"MARKET", storageClassMarket, 0x4DAB9F3Au},
        {"RESOURCE", storageClassResource, 0xB88E955Cu},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.constant, c.value) << c.name;
        EXPECT_EQ(Building::storageClassHash(c.name), c.value) << c.name;
    }
}

TEST(StorageClasses, theEmptyNameHashesTo0AndHighBytesAreSignExtended) {
    EXPECT_EQ(Building::storageClassHash(""), 0u);
    // 0xE9 enters as 0xFFFFFFE9: 0xFFFFFFE9 + 0x9E3779B9 wraps to 0x9E3779A2.
    EXPECT_EQ(Building::storageClassHash("\xE9"), 0x9E3779A2u);
    EXPECT_NE(Building::storageClassHash("\xE9"), 0xE9u + 0x9E3779B9u);
    // The second character sees the shifted seed of the first.
    const uint32_t a = 0x41u + 0x9E3779B9u;
    EXPECT_EQ(Building::storageClassHash("AA"), a ^ (0x41u + 0x9E3779B9u + (a << 6) + (a >> 2)));
}

TEST(StorageClasses, aBuildingWithoutConfigurationIsDefault) {
    Building plain;
    EXPECT_EQ(plain.getStorageClass(), storageClassDefault);
    BuildingConfig config;
    config.storageClass = storageClassMarket;
    Building market(&config);
    EXPECT_EQ(market.getStorageClass(), storageClassMarket);
}

// The gradients read here and the "cfg" folder made here go with the test: later sessions of
// the program link the shipped "cfg" again.
class BuildingEmitters : public ::testing::Test {
protected:
    ~BuildingEmitters() override {
        smokeEmitterParams.clear();
        fireEmitterParams.clear();
        std::error_code ignored;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status("cfg", ignored)))
            std::filesystem::remove_all("cfg", ignored);
    }
};

// The test writes its own "cfg/grad"; a "cfg" or "cfg/grad" linked to shipped data is dropped first.
void emitterTestOwnGradFolder() {
    if (std::filesystem::is_symlink("cfg"))
        std::filesystem::remove("cfg");
    if (std::filesystem::is_symlink("cfg/grad"))
        std::filesystem::remove("cfg/grad");
    std::filesystem::create_directories("cfg/grad");
}

TEST_F(BuildingEmitters, theGradientsAreLoadedOnceSortedByPosition) {
    emitterTestOwnGradFolder();
    std::ofstream("cfg/grad/smoke.xml") << "<gradient><color pos='1' r='0.5' g='0.5' b='0.5' a='0'/>"
                                           "<color pos='0' r='0.1' g='0.2' b='0.3' a='1'/></gradient>";
    smokeEmitterParams.clear();
    fireEmitterParams.clear();
    Building building;
    EXPECT_FALSE(building.hasEmitter());
    building.ensureEmiterLoaded();
    EXPECT_TRUE(building.hasEmitter());
    ASSERT_EQ(smokeEmitterParams.size(), 2u);
    EXPECT_FLOAT_EQ(smokeEmitterParams[0].pos, 0.0f);
    EXPECT_FLOAT_EQ(smokeEmitterParams[0].g, 0.2f);
    EXPECT_FLOAT_EQ(smokeEmitterParams[1].pos, 1.0f);
    EXPECT_FLOAT_EQ(smokeEmitterParams[1].a, 0.0f);
    // No fire file here: the fire gradient stays empty and is tried again by the next building.
    EXPECT_TRUE(fireEmitterParams.empty());
    std::ofstream("cfg/grad/fire.xml") << "<gradient><color pos='0.5' r='1' g='0.4' b='0' a='1'/></gradient>";
    std::ofstream("cfg/grad/smoke.xml") << "<gradient/>";
    Building second;
    second.ensureEmiterLoaded();
    // A single key makes the default gradient, white from 0 to 1.
    ASSERT_EQ(fireEmitterParams.size(), 2u);
    EXPECT_FLOAT_EQ(fireEmitterParams[0].g, 1.0f);
    EXPECT_EQ(smokeEmitterParams.size(), 2u);
}

TEST_F(BuildingEmitters, theShippedGradientsLoad) {
    const std::filesystem::path data = std::filesystem::path(BRK_SOURCE_DIR) / "data";
    // A "cfg" that links to a shipped folder is dropped first, so that nothing shipped is removed.
    if (std::filesystem::is_symlink("cfg"))
        std::filesystem::remove("cfg");
    std::filesystem::create_directories("cfg");
    if (std::filesystem::is_symlink("cfg/grad"))
        std::filesystem::remove("cfg/grad");
    else
        std::filesystem::remove_all("cfg/grad");
    plat::testing::linkToCopy(data / "cfg/grad", "cfg/grad");
    smokeEmitterParams.clear();
    fireEmitterParams.clear();
    Building building;
    building.ensureEmiterLoaded();
    EXPECT_GE(smokeEmitterParams.size(), 2u);
    EXPECT_GE(fireEmitterParams.size(), 2u);
}

TEST(StatusIcons, theSetsStartWithTheirSizesAndEmptySlots) {
    // Before any test shows icons.
    testsupport::inFreshProcess([] {
        const struct {
            const IconsConfig& set;
            float size;
            uint16_t count;
        } cases[] = {{buildingIconsConfig, 40.0f, 15}, {workerIconsConfig, 30.0f, 5}};
        for (const auto& c : cases) {
            EXPECT_FLOAT_EQ(c.set.gap, 5.0f);
            EXPECT_FLOAT_EQ(c.set.size, c.size);
            EXPECT_EQ(c.set.count, c.count);
            EXPECT_FALSE(c.set.initialised);
            ASSERT_EQ(c.set.slots.size(), c.count);
            for (const IconsConfig::Slot& slot : c.set.slots) {
                EXPECT_TRUE(slot.image.empty());
                EXPECT_TRUE(slot.text.empty());
            }
        }
        const IconsConfig made(12.5f, 3);
        EXPECT_FLOAT_EQ(made.gap, 5.0f);
        EXPECT_EQ(made.slots.size(), 3u);
    });
}

TEST(StatusIcons, theInitFunctionsFillEveryEntryOnce) {
    initBuildingStatusIcons();
    initCitizenIcons();
    EXPECT_TRUE(buildingIconsConfig.initialised);
    EXPECT_TRUE(workerIconsConfig.initialised);
    const struct {
        const IconsConfig& set;
        size_t index;
        const char* image;
        const char* text;
    } cases[] = {
        {buildingIconsConfig, 0, "GameSkin1/iconB_Noingredients", "@building_Noingredients@"},
        {buildingIconsConfig, 1, "GameSkin1/iconB_Noingredients", "@building_NoBuildingredients@"},
        {buildingIconsConfig, 2, "GameSkin1/iconB_Empty", "@building_Noresources@"},
        {buildingIconsConfig, 3, "GameSkin1/iconB_Pause", "@building_Pause@"},
        {buildingIconsConfig, 4, "GameSkin1/iconB_Noworkers", "@building_Noworkers@"},
        {buildingIconsConfig, 5, "GameSkin1/iconB_Full", "@building_Full@"},
        {buildingIconsConfig, 6, "GameSkin1/iconB_Nofirewood", "@building_Nofirewood@"},
        {buildingIconsConfig, 7, "GameSkin1/iconB_Nowater", "@building_Nowater@"},
        {buildingIconsConfig, 8, "GameSkin1/iconB_Nofood", "@building_Nofood@"},
        {buildingIconsConfig, 9, "GameSkin1/iconB_Fire", "@building_Fire@"},
        {buildingIconsConfig, 10, "GameSkin1/iconB_Destroyed", "@building_Destroyed@"},
        {buildingIconsConfig, 11, "GameSkin1/iconB_Limit", "@building_Limit@"},
        {buildingIconsConfig, 12, "GameSkin1/iconB_NoBarn", "@building_NoBarn@"},
        {buildingIconsConfig, 13, "GameSkin1/iconB_NoPassage", "@nopassage@"},
        {buildingIconsConfig, 14, "GameSkin1/iconB_Disease", "@building_disease@"},
        {workerIconsConfig, 0, "GameSkin1/iconW_Cold", "@worker_frozen@"},
        {workerIconsConfig, 1, "GameSkin1/iconW_Hunger", "@worker_hungry@"},
        {workerIconsConfig, 2, "GameSkin1/iconW_Disease", "@worker_disease@"},
        {workerIconsConfig, 3, "GameSkin1/iconW_Homeless", "@worker_homeless@"},
        {workerIconsConfig, 4, "GameSkin1/iconW_NoWork", "@worker_have_not_work_building@"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.set.slots[c.index].image, c.image) << c.index;
        EXPECT_EQ(c.set.slots[c.index].text, c.text) << c.index;
    }
    EXPECT_EQ(buildingIconsConfig.slots.size(), 15u);
    EXPECT_EQ(workerIconsConfig.slots.size(), 5u);
    EXPECT_EQ(&Building().getStatusIcons(), &buildingIconsConfig);

    // A second call leaves the sets as they are.
    buildingIconsConfig.slots[3].text = "changed";
    workerIconsConfig.slots[4].image = "changed";
    initBuildingStatusIcons();
    initCitizenIcons();
    EXPECT_EQ(buildingIconsConfig.slots[3].text, "changed");
    EXPECT_EQ(workerIconsConfig.slots[4].image, "changed");
}

TEST(StatusIcons, buildingIconsAskedForBeforeTheirInitStopTheProgram) {
    EXPECT_EXIT(
        {
            openLogFile();
            Building building;
            building.getStatusIcons();
        },
        testing::KilledBySignal(SIGABRT), "");
    const std::vector<std::string> messages = testsupport::logMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "ERROR! Buildings icons not initialized");
}

} // namespace
