// The NVIDIA driver-settings stub: no driver unless a test simulates one.
#include "plat/nvapi.h"

#include "base/Faults.h"

#include "plat/testing/nvapi.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>

struct NvDRSSession {
    std::vector<plat::testing::nvapi::Setting> settings; // the base profile as loaded and changed
};
struct NvDRSProfile {};

namespace plat::misc {

namespace {

struct Driver {
    bool present = false;
    bool initialised = false;
    std::set<NvDRSSession*> sessions;
    std::vector<plat::testing::nvapi::Setting> written;
    std::vector<plat::testing::nvapi::Setting> saved;
};

std::mutex driverLock;
Driver& driver() {
    static auto* state = new Driver;
    return *state;
}
NvDRSProfile baseProfile;

// The armed fault status, the missing-driver status, or NVAPI_OK to go on.
NvAPI_Status gate(const char* name) {
    int64_t code;
    if (plat::base::takeFault(name, code))
        return static_cast<NvAPI_Status>(code);
    if (!driver().present)
        return NVAPI_API_NOT_INITIALIZED;
    if (!driver().initialised)
        return NVAPI_API_NOT_INITIALIZED;
    return NVAPI_OK;
}

bool validSession(NvDRSSessionHandle session) {
    return session && driver().sessions.count(session) != 0;
}

} // namespace

} // namespace plat::misc

using namespace plat::misc;

NvAPI_Status NvAPI_Initialize() {
    std::lock_guard<std::mutex> lock(driverLock);
    int64_t code;
    if (plat::base::takeFault("NvAPI_Initialize", code))
        return static_cast<NvAPI_Status>(code);
    if (!driver().present)
        return NVAPI_LIBRARY_NOT_FOUND;
    driver().initialised = true;
    return NVAPI_OK;
}

NvAPI_Status NvAPI_DRS_CreateSession(NvDRSSessionHandle* session) {
    std::lock_guard<std::mutex> lock(driverLock);
    if (NvAPI_Status status = gate("NvAPI_DRS_CreateSession"))
        return status;
    if (!session)
        return NVAPI_INVALID_ARGUMENT;
    *session = new NvDRSSession;
    driver().sessions.insert(*session);
    return NVAPI_OK;
}

NvAPI_Status NvAPI_DRS_LoadSettings(NvDRSSessionHandle session) {
    std::lock_guard<std::mutex> lock(driverLock);
    if (NvAPI_Status status = gate("NvAPI_DRS_LoadSettings"))
        return status;
    if (!validSession(session))
        return NVAPI_INVALID_HANDLE;
    session->settings = driver().saved;
    return NVAPI_OK;
}

NvAPI_Status NvAPI_DRS_GetBaseProfile(NvDRSSessionHandle session, NvDRSProfileHandle* profile) {
    std::lock_guard<std::mutex> lock(driverLock);
    if (NvAPI_Status status = gate("NvAPI_DRS_GetBaseProfile"))
        return status;
    if (!validSession(session))
        return NVAPI_INVALID_HANDLE;
    if (!profile)
        return NVAPI_INVALID_ARGUMENT;
    *profile = &baseProfile;
    return NVAPI_OK;
}

NvAPI_Status NvAPI_DRS_SetSetting(NvDRSSessionHandle session, NvDRSProfileHandle profile, NVDRS_SETTING* setting) {
    std::lock_guard<std::mutex> lock(driverLock);
    if (NvAPI_Status status = gate("NvAPI_DRS_SetSetting"))
        return status;
    if (!validSession(session) || profile != &baseProfile)
        return NVAPI_INVALID_HANDLE;
    if (!setting)
        return NVAPI_INVALID_ARGUMENT;
    if (setting->version != NVDRS_SETTING_VER)
        return NVAPI_INCOMPATIBLE_STRUCT_VERSION;
    if (setting->settingType != NVDRS_DWORD_TYPE)
        return NVAPI_INVALID_ARGUMENT;
    plat::testing::nvapi::Setting value{setting->settingId, setting->u32CurrentValue, setting->settingType,
                                        setting->settingLocation};
    driver().written.push_back(value);
    auto& settings = session->settings;
    auto found = std::find_if(settings.begin(), settings.end(), [&](const auto& s) { return s.id == value.id; });
    if (found != settings.end())
        *found = value;
    else
        settings.push_back(value);
    return NVAPI_OK;
}

NvAPI_Status NvAPI_DRS_SaveSettings(NvDRSSessionHandle session) {
    std::lock_guard<std::mutex> lock(driverLock);
    if (NvAPI_Status status = gate("NvAPI_DRS_SaveSettings"))
        return status;
    if (!validSession(session))
        return NVAPI_INVALID_HANDLE;
    driver().saved = session->settings;
    return NVAPI_OK;
}

NvAPI_Status NvAPI_DRS_DestroySession(NvDRSSessionHandle session) {
    std::lock_guard<std::mutex> lock(driverLock);
    if (NvAPI_Status status = gate("NvAPI_DRS_DestroySession"))
        return status;
    if (!validSession(session))
        return NVAPI_INVALID_HANDLE;
    driver().sessions.erase(session);
    delete session;
    return NVAPI_OK;
}

namespace plat::testing::nvapi {

void simulateDriver(bool present) {
    std::lock_guard<std::mutex> lock(plat::misc::driverLock);
    Driver& state = plat::misc::driver();
    for (NvDRSSession* session : state.sessions)
        delete session;
    state = Driver{};
    state.present = present;
}

std::vector<Setting> writtenSettings() {
    std::lock_guard<std::mutex> lock(plat::misc::driverLock);
    return plat::misc::driver().written;
}

std::vector<Setting> savedSettings() {
    std::lock_guard<std::mutex> lock(plat::misc::driverLock);
    return plat::misc::driver().saved;
}

int openSessions() {
    std::lock_guard<std::mutex> lock(plat::misc::driverLock);
    return static_cast<int>(plat::misc::driver().sessions.size());
}

} // namespace plat::testing::nvapi
