#include "engine/render/DiscreteCard.h"

#include "engine/core/Log.h"

#include <plat/nvapi.h>

// The lines of this module carry the source name "VendorVideo".
#define VENDOR_LOG ::QNL::LogLine("VendorVideo", __LINE__).stream()

namespace QNL {

namespace {

struct DwordSetting {
    NvU32 id;
    NvU32 value;
};

// In the order they are written.
constexpr DwordSetting discreteCardSettings[] = {
    {SHIM_MCCOMPAT_ID, SHIM_MCCOMPAT_ENABLE},
    {SHIM_RENDERING_MODE_ID, SHIM_RENDERING_MODE_ENABLE},
    {SHIM_RENDERING_OPTIONS_ID, SHIM_RENDERING_OPTIONS_DEFAULT_RENDERING_MODE},
};

} // namespace

void applyDiscreteCardSetting() {
    VENDOR_LOG << "nvidiaForceUseDiscreteCard";
    if (NvAPI_Initialize() != NVAPI_OK) {
        VENDOR_LOG << "NvAPI_Initialize failed";
        return;
    }
    NvDRSSessionHandle session = nullptr;
    if (NvAPI_DRS_CreateSession(&session) != NVAPI_OK) {
        VENDOR_LOG << "NvAPI_DRS_CreateSession failed";
        return;
    }
    // From here an early end leaves the session to the driver.
    if (NvAPI_DRS_LoadSettings(session) != NVAPI_OK) {
        VENDOR_LOG << "NvAPI_DRS_LoadSettings failed";
        return;
    }
    NvDRSProfileHandle profile = nullptr;
    if (NvAPI_DRS_GetBaseProfile(session, &profile) != NVAPI_OK) {
        VENDOR_LOG << "NvAPI_DRS_GetBaseProfile failed";
        return;
    }
    for (const DwordSetting& wanted : discreteCardSettings) {
        NVDRS_SETTING setting{};
        setting.version = NVDRS_SETTING_VER;
        setting.settingId = wanted.id;
        setting.settingType = NVDRS_DWORD_TYPE;
        setting.u32CurrentValue = wanted.value;
        if (NvAPI_DRS_SetSetting(session, profile, &setting) != NVAPI_OK) {
            VENDOR_LOG << "NvAPI_DRS_SetSetting failed";
            return;
        }
    }
    if (NvAPI_DRS_SaveSettings(session) != NVAPI_OK) {
        VENDOR_LOG << "NvAPI_DRS_SaveSettings failed";
        return;
    }
    NvAPI_DRS_DestroySession(session);
    session = nullptr;
    VENDOR_LOG << "nvidiaForceUseDiscreteCard finished";
}

} // namespace QNL
