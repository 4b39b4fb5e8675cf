#include "engine/render/DiscreteCard.h"

#include "engine/core/Log.h"

#include <plat/nvapi.h>

namespace QNL {

namespace {

bool setDword(NvDRSSessionHandle session, NvDRSProfileHandle profile, NvU32 id, NvU32 value) {
    NVDRS_SETTING setting{};
    setting.version = NVDRS_SETTING_VER;
    setting.settingId = id;
    setting.settingType = NVDRS_DWORD_TYPE;
    setting.u32CurrentValue = value;
    if (NvAPI_DRS_SetSetting(session, profile, &setting) != NVAPI_OK) {
        QLOG(3) << "NvAPI_DRS_SetSetting failed";
        return false;
    }
    return true;
}

bool applyInSession(NvDRSSessionHandle session) {
    if (NvAPI_DRS_LoadSettings(session) != NVAPI_OK) {
        QLOG(3) << "NvAPI_DRS_LoadSettings failed";
        return false;
    }
    NvDRSProfileHandle profile = nullptr;
    if (NvAPI_DRS_GetBaseProfile(session, &profile) != NVAPI_OK) {
        QLOG(3) << "NvAPI_DRS_GetBaseProfile failed";
        return false;
    }
    if (!setDword(session, profile, SHIM_MCCOMPAT_ID, SHIM_MCCOMPAT_ENABLE) ||
        !setDword(session, profile, SHIM_RENDERING_MODE_ID, SHIM_RENDERING_MODE_ENABLE) ||
        !setDword(session, profile, SHIM_RENDERING_OPTIONS_ID, SHIM_RENDERING_OPTIONS_DEFAULT_RENDERING_MODE))
        return false;
    if (NvAPI_DRS_SaveSettings(session) != NVAPI_OK) {
        QLOG(3) << "NvAPI_DRS_SaveSettings failed";
        return false;
    }
    return true;
}

} // namespace

void applyDiscreteCardSetting() {
    if (NvAPI_Initialize() != NVAPI_OK) {
        QLOG(3) << "NvAPI_Initialize failed";
        return;
    }
    NvDRSSessionHandle session = nullptr;
    if (NvAPI_DRS_CreateSession(&session) != NVAPI_OK) {
        QLOG(3) << "NvAPI_DRS_CreateSession failed";
        return;
    }
    applyInSession(session);
    NvAPI_DRS_DestroySession(session);
}

} // namespace QNL
