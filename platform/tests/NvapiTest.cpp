// The NVIDIA driver-settings stub: no driver by default, a simulated one on request, and a
// failing step that ends the sequence where it fails.
#include <plat/nvapi.h>
#include <plat/testing/faults.h>
#include <plat/testing/nvapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tn = plat::testing::nvapi;

namespace {

struct Outcome {
    std::string failedAt; // empty when every step passed
    NvAPI_Status status = NVAPI_OK;
};

// The discrete-card sequence: initialise, session, load, base profile, three settings, save.
Outcome runSequence() {
    if (NvAPI_Status s = NvAPI_Initialize())
        return {"NvAPI_Initialize", s};
    NvDRSSessionHandle session = nullptr;
    if (NvAPI_Status s = NvAPI_DRS_CreateSession(&session))
        return {"NvAPI_DRS_CreateSession", s};
    Outcome outcome;
    NvDRSProfileHandle profile = nullptr;
    const NvU32 settings[3][2] = {{SHIM_MCCOMPAT_ID, SHIM_MCCOMPAT_ENABLE},
                                  {SHIM_RENDERING_MODE_ID, SHIM_RENDERING_MODE_ENABLE},
                                  {SHIM_RENDERING_OPTIONS_ID, SHIM_RENDERING_OPTIONS_DEFAULT_RENDERING_MODE}};
    if (NvAPI_Status s = NvAPI_DRS_LoadSettings(session)) {
        outcome = {"NvAPI_DRS_LoadSettings", s};
    } else if (NvAPI_Status s = NvAPI_DRS_GetBaseProfile(session, &profile)) {
        outcome = {"NvAPI_DRS_GetBaseProfile", s};
    } else {
        for (const auto& entry : settings) {
            NVDRS_SETTING setting{};
            setting.version = NVDRS_SETTING_VER;
            setting.settingId = entry[0];
            setting.settingType = NVDRS_DWORD_TYPE;
            setting.u32CurrentValue = entry[1];
            if (NvAPI_Status s = NvAPI_DRS_SetSetting(session, profile, &setting)) {
                outcome = {"NvAPI_DRS_SetSetting", s};
                break;
            }
        }
        if (outcome.failedAt.empty())
            if (NvAPI_Status s = NvAPI_DRS_SaveSettings(session))
                outcome = {"NvAPI_DRS_SaveSettings", s};
    }
    NvAPI_DRS_DestroySession(session);
    return outcome;
}

std::vector<NvU32> ids(const std::vector<tn::Setting>& settings) {
    std::vector<NvU32> out;
    for (const tn::Setting& setting : settings)
        out.push_back(setting.id);
    return out;
}

class Nvapi : public ::testing::Test {
protected:
    void TearDown() override {
        plat::testing::clearFaults();
        tn::simulateDriver(false);
    }
};

} // namespace

TEST_F(Nvapi, WithoutADriverTheFirstCallFails) {
    tn::simulateDriver(false);
    Outcome outcome = runSequence();
    EXPECT_EQ(outcome.failedAt, "NvAPI_Initialize");
    EXPECT_EQ(outcome.status, NVAPI_LIBRARY_NOT_FOUND);
    EXPECT_EQ(outcome.status, -2);
    NvDRSSessionHandle session = nullptr;
    EXPECT_EQ(NvAPI_DRS_CreateSession(&session), NVAPI_API_NOT_INITIALIZED);
    EXPECT_TRUE(tn::writtenSettings().empty());
}

TEST_F(Nvapi, ASimulatedDriverTakesTheThreeSettingsIntoItsBaseProfile) {
    tn::simulateDriver();
    Outcome outcome = runSequence();
    EXPECT_EQ(outcome.failedAt, "");
    const std::vector<NvU32> expected = {0x10F9DC80, 0x10F9DC81, 0x10F9DC84};
    EXPECT_EQ(ids(tn::savedSettings()), expected);
    std::vector<tn::Setting> saved = tn::savedSettings();
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0].value, 1u);
    EXPECT_EQ(saved[1].value, 1u);
    EXPECT_EQ(saved[2].value, 0u);
    EXPECT_EQ(tn::openSessions(), 0);
    // A record of another version is refused.
    NvDRSSessionHandle session = nullptr;
    NvDRSProfileHandle profile = nullptr;
    ASSERT_EQ(NvAPI_DRS_CreateSession(&session), NVAPI_OK);
    ASSERT_EQ(NvAPI_DRS_GetBaseProfile(session, &profile), NVAPI_OK);
    NVDRS_SETTING setting{};
    setting.version = 0x10000;
    EXPECT_EQ(NvAPI_DRS_SetSetting(session, profile, &setting), NVAPI_INCOMPATIBLE_STRUCT_VERSION);
    EXPECT_EQ(NvAPI_DRS_DestroySession(session), NVAPI_OK);
    EXPECT_EQ(NvAPI_DRS_DestroySession(session), NVAPI_INVALID_HANDLE);
}

TEST_F(Nvapi, AFailingStepEndsTheSequenceThere) {
    struct Case {
        const char* point;
        int skip;
        size_t written; // settings accepted before the failure
    };
    const Case cases[] = {
        {"NvAPI_Initialize", 0, 0},         {"NvAPI_DRS_CreateSession", 0, 0}, {"NvAPI_DRS_LoadSettings", 0, 0},
        {"NvAPI_DRS_GetBaseProfile", 0, 0}, {"NvAPI_DRS_SetSetting", 1, 1},    {"NvAPI_DRS_SaveSettings", 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        tn::simulateDriver();
        plat::testing::failNext(c.point, NVAPI_ERROR, 1, c.skip);
        Outcome outcome = runSequence();
        EXPECT_EQ(outcome.failedAt, c.point);
        EXPECT_EQ(outcome.status, NVAPI_ERROR);
        EXPECT_EQ(tn::writtenSettings().size(), c.written);
        EXPECT_TRUE(tn::savedSettings().empty());
        EXPECT_EQ(tn::openSessions(), 0);
    }
}
