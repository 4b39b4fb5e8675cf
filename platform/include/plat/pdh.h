// Performance data (PDH): the one counter "\Processor(_Total)\% processor time", read from
// the "cpu" line of /proc/stat. Each collect samples the line; the formatted value is the
// busy share of the interval between the last two collects, 100 x busy / total rounded to
// a whole percent (0 until two collects were made). Any other counter path gives
// PDH_CSTATUS_NO_OBJECT. Fault points "PdhOpenQuery" and "PdhAddEnglishCounter".
#pragma once

#include "plat/win.h"

#include <cstdint>
#include <string>

namespace plat::win {
struct PdhQuery;
struct PdhCounter;
} // namespace plat::win

using PDH_STATUS = LONG;
using PDH_HQUERY = plat::win::PdhQuery*;
using PDH_HCOUNTER = plat::win::PdhCounter*;
using DWORD_PTR = uintptr_t;

inline constexpr PDH_STATUS PDH_CSTATUS_VALID_DATA = 0;
inline constexpr PDH_STATUS PDH_CSTATUS_NEW_DATA = 1;
inline constexpr PDH_STATUS PDH_NO_DATA = static_cast<PDH_STATUS>(0x800007D5u);
inline constexpr PDH_STATUS PDH_CSTATUS_NO_OBJECT = static_cast<PDH_STATUS>(0xC0000BB8u);
inline constexpr PDH_STATUS PDH_CSTATUS_NO_COUNTER = static_cast<PDH_STATUS>(0xC0000BB9u);
inline constexpr PDH_STATUS PDH_CSTATUS_INVALID_DATA = static_cast<PDH_STATUS>(0xC0000BBAu);
inline constexpr PDH_STATUS PDH_INVALID_HANDLE = static_cast<PDH_STATUS>(0xC0000BBCu);
inline constexpr PDH_STATUS PDH_INVALID_ARGUMENT = static_cast<PDH_STATUS>(0xC0000BBDu);
inline constexpr PDH_STATUS PDH_INVALID_DATA = static_cast<PDH_STATUS>(0xC0000BC6u);

inline constexpr DWORD PDH_FMT_LONG = 0x00000100;
inline constexpr DWORD PDH_FMT_DOUBLE = 0x00000200;
inline constexpr DWORD PDH_FMT_LARGE = 0x00000400;

struct PDH_FMT_COUNTERVALUE {
    DWORD CStatus;
    union {
        LONG longValue;
        double doubleValue;
        int64_t largeValue;
    };
};

PDH_STATUS PdhOpenQueryW(LPCWSTR dataSource, DWORD_PTR userData, PDH_HQUERY* query);
PDH_STATUS PdhAddEnglishCounterW(PDH_HQUERY query, LPCWSTR path, DWORD_PTR userData, PDH_HCOUNTER* counter);
PDH_STATUS PdhCollectQueryData(PDH_HQUERY query);
// Before two collects: PDH_INVALID_DATA with the value 0 and CStatus PDH_CSTATUS_INVALID_DATA.
PDH_STATUS PdhGetFormattedCounterValue(PDH_HCOUNTER counter, DWORD format, DWORD* type, PDH_FMT_COUNTERVALUE* value);
// Closes the query and its counters.
PDH_STATUS PdhCloseQuery(PDH_HQUERY query);

namespace plat::win {

// The file the processor times are read from ("/proc/stat"; tests point it at a fixture).
void setProcStatPath(const std::string& path);

} // namespace plat::win
