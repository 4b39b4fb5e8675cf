// Test controls of the NVIDIA driver-settings stub.
#pragma once

#include <plat/nvapi.h>

#include <vector>

namespace plat::testing::nvapi {

// With a simulated driver every call succeeds (unless a fault point is armed); without
// one (the default) NvAPI_Initialize answers NVAPI_LIBRARY_NOT_FOUND. Either way the
// recorded settings, sessions and initialisation are forgotten.
void simulateDriver(bool present = true);

struct Setting {
    NvU32 id = 0;
    NvU32 value = 0;
    NVDRS_SETTING_TYPE type = NVDRS_DWORD_TYPE;
    NVDRS_SETTING_LOCATION location = NVDRS_CURRENT_PROFILE_LOCATION;
};

// Every setting that NvAPI_DRS_SetSetting accepted, in order.
std::vector<Setting> writtenSettings();
// The settings of the base profile as the driver keeps them (made so by SaveSettings).
std::vector<Setting> savedSettings();
// Sessions created and not yet destroyed.
int openSessions();

} // namespace plat::testing::nvapi
