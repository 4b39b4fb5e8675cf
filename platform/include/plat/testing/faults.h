// Fault points: make a named layer call fail on purpose.
//
// Every layer entry whose failure the game handles has a fault point named as the call
// ("RegCreateKeyExA", "CreateWindowExW", ...). failNext arms it: after `skip` calls pass
// normally, the next `count` calls fail with `code` (a Win32 error or an HRESULT, as the
// call reports its failures). Faults are process-wide; the test environment clears them.
#pragma once

#include <cstdint>
#include <string>

namespace plat::testing {

void failNext(const std::string& name, int64_t code, int count = 1, int skip = 0);
// Disarms every fault point.
void clearFaults();

} // namespace plat::testing
