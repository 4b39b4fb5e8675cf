// NVIDIA driver settings (DRS). There is no NVIDIA driver here: NvAPI_Initialize answers
// NVAPI_LIBRARY_NOT_FOUND and every other call NVAPI_API_NOT_INITIALIZED. The test control
// plat::testing::nvapi::simulateDriver() makes the calls succeed and records the settings;
// fault points named after the calls ("NvAPI_Initialize", "NvAPI_DRS_SetSetting", ...)
// make a chosen call fail with the armed status.
#pragma once

#include <cstdint>

using NvU16 = uint16_t;
using NvU32 = uint32_t;

enum NvAPI_Status : int32_t {
    NVAPI_OK = 0,
    NVAPI_ERROR = -1,
    NVAPI_LIBRARY_NOT_FOUND = -2,
    NVAPI_API_NOT_INITIALIZED = -4,
    NVAPI_INVALID_ARGUMENT = -5,
    NVAPI_INVALID_HANDLE = -8,
    NVAPI_INCOMPATIBLE_STRUCT_VERSION = -9,
};

struct NvDRSSession;
struct NvDRSProfile;
using NvDRSSessionHandle = NvDRSSession*;
using NvDRSProfileHandle = NvDRSProfile*;

inline constexpr NvU32 NVAPI_UNICODE_STRING_MAX = 2048;
using NvAPI_UnicodeString = NvU16[NVAPI_UNICODE_STRING_MAX];

enum NVDRS_SETTING_TYPE : uint32_t {
    NVDRS_DWORD_TYPE = 0,
    NVDRS_BINARY_TYPE = 1,
    NVDRS_STRING_TYPE = 2,
    NVDRS_WSTRING_TYPE = 3,
};

enum NVDRS_SETTING_LOCATION : uint32_t {
    NVDRS_CURRENT_PROFILE_LOCATION = 0,
    NVDRS_GLOBAL_PROFILE_LOCATION = 1,
    NVDRS_BASE_PROFILE_LOCATION = 2,
    NVDRS_DEFAULT_PROFILE_LOCATION = 3,
};

// The version-1 setting record (dword settings only).
struct NVDRS_SETTING {
    NvU32 version;
    NvAPI_UnicodeString settingName;
    NvU32 settingId;
    NVDRS_SETTING_TYPE settingType;
    NVDRS_SETTING_LOCATION settingLocation;
    NvU32 isCurrentPredefined;
    NvU32 isPredefinedValid;
    NvU32 u32PredefinedValue;
    NvU32 u32CurrentValue;
};

inline constexpr NvU32 NVDRS_SETTING_VER = 0x13020;

// The settings that put a program on the discrete card.
inline constexpr NvU32 SHIM_MCCOMPAT_ID = 0x10F9DC80;
inline constexpr NvU32 SHIM_MCCOMPAT_ENABLE = 0x00000001;
inline constexpr NvU32 SHIM_RENDERING_MODE_ID = 0x10F9DC81;
inline constexpr NvU32 SHIM_RENDERING_MODE_ENABLE = 0x00000001;
inline constexpr NvU32 SHIM_RENDERING_OPTIONS_ID = 0x10F9DC84;
inline constexpr NvU32 SHIM_RENDERING_OPTIONS_DEFAULT_RENDERING_MODE = 0x00000000;

NvAPI_Status NvAPI_Initialize();
NvAPI_Status NvAPI_DRS_CreateSession(NvDRSSessionHandle* session);
NvAPI_Status NvAPI_DRS_LoadSettings(NvDRSSessionHandle session);
NvAPI_Status NvAPI_DRS_GetBaseProfile(NvDRSSessionHandle session, NvDRSProfileHandle* profile);
// The record's version must be NVDRS_SETTING_VER and its type NVDRS_DWORD_TYPE.
NvAPI_Status NvAPI_DRS_SetSetting(NvDRSSessionHandle session, NvDRSProfileHandle profile, NVDRS_SETTING* setting);
// Makes the session's settings the driver's.
NvAPI_Status NvAPI_DRS_SaveSettings(NvDRSSessionHandle session);
NvAPI_Status NvAPI_DRS_DestroySession(NvDRSSessionHandle session);
