// The registry under the current user, kept as text files.
//
// A key is one file: $BRK_CONFIG_DIR/registry/HKCU/<path>.reg, the key path's components
// becoming folders (matched without regard to case) and the last one the file name. The
// file starts with the line "brackenmoor-registry 1"; each further line is
// "<name>"=<type>:<data> with type sz, dword or binary. Value names match without regard to
// case and keep the case of their first write; value order is kept. Every call reads the
// whole file; a write rewrites it through a temporary file and a rename under flock on the
// sibling "<name>.reg.lock", so writers in several processes lose no value.
//
// A damaged key file (bad first line, a line that does not parse) still opens: queries
// answer ERROR_BADDB (1009), which callers treat like an absent value, and
// plat::win::registryKeyDamaged tells them so. The file is left as it is until a value is
// written; that write keeps the damaged file as "<name>.reg.damaged" and starts a new one.
// REG_SZ data always reads back with one terminating NUL.
#pragma once

#include "plat/win/types.h"

namespace plat::win {
struct RegistryKey;
} // namespace plat::win
using HKEY = plat::win::RegistryKey*;
using PHKEY = HKEY*;
using LSTATUS = LONG;
using REGSAM = DWORD;
struct SECURITY_ATTRIBUTES;

inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(uintptr_t(0x80000001u));

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Creates the key (folders and file) or opens it. Only HKEY_CURRENT_USER and keys opened
// from it are roots. Fault point "RegCreateKeyExA". Errors: a folder on the path that is
// a file gives ERROR_PATH_NOT_FOUND; EACCES gives ERROR_ACCESS_DENIED. On failure neither
// the key nor the disposition is written.
LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                        REGSAM desired, const SECURITY_ATTRIBUTES* security, PHKEY result,
                        DWORD* disposition);
// Opens an existing key: ERROR_FILE_NOT_FOUND when it does not exist.
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result);
// ERROR_FILE_NOT_FOUND for an absent value; ERROR_MORE_DATA with the needed size in *size
// when data does not fit; data may be null to ask for the size only. ERROR_BADDB for a
// damaged key file. A null or empty name is the key's default value.
LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
// Stores the value (fault point "RegSetValueExA").
LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName);
LSTATUS RegCloseKey(HKEY key);

namespace plat::win {

// True when the key's file exists but could not be parsed (see above).
bool registryKeyDamaged(HKEY key);
// The file that holds the key (for diagnostics and tests).
std::string registryKeyFile(HKEY key);

} // namespace plat::win
