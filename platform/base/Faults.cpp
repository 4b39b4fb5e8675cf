#include "base/Faults.h"

#include "plat/testing/faults.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

namespace plat::base {

namespace {

struct Fault {
    int64_t code = 0;
    int count = 0;
    int skip = 0;
};

std::mutex faultLock;
std::map<std::string, Fault>& faults() {
    static auto* table = new std::map<std::string, Fault>;
    return *table;
}

} // namespace

namespace detail {

std::atomic<int> armedFaults{0};

bool takeFaultSlow(const char* name, int64_t& code) {
    std::lock_guard<std::mutex> lock(faultLock);
    auto it = faults().find(name);
    if (it == faults().end())
        return false;
    Fault& fault = it->second;
    if (fault.skip > 0) {
        --fault.skip;
        return false;
    }
    code = fault.code;
    if (--fault.count <= 0) {
        faults().erase(it);
        armedFaults.fetch_sub(1, std::memory_order_relaxed);
    }
    return true;
}

} // namespace detail

} // namespace plat::base

namespace plat::testing {

void failNext(const std::string& name, int64_t code, int count, int skip) {
    using namespace plat::base;
    std::lock_guard<std::mutex> lock(faultLock);
    auto [it, added] = faults().insert_or_assign(name, Fault{code, count, skip});
    (void)it;
    if (count <= 0) {
        faults().erase(name);
        if (!added)
            detail::armedFaults.fetch_sub(1, std::memory_order_relaxed);
        return;
    }
    if (added)
        detail::armedFaults.fetch_add(1, std::memory_order_relaxed);
}

void clearFaults() {
    using namespace plat::base;
    std::lock_guard<std::mutex> lock(faultLock);
    faults().clear();
    detail::armedFaults.store(0, std::memory_order_relaxed);
}

} // namespace plat::testing

namespace {

// A test that runs a whole program arms its faults through the environment:
// BRK_FAULTS="Name=code;Other::Name=0x80004005".
bool armFaultsFromEnvironment() {
    const char* text = std::getenv("BRK_FAULTS");
    if (!text)
        return false;
    std::stringstream list(text);
    std::string entry;
    while (std::getline(list, entry, ';')) {
        const size_t equals = entry.rfind('=');
        if (equals == std::string::npos || equals == 0)
            continue;
        const int64_t code = std::strtoll(entry.c_str() + equals + 1, nullptr, 0);
        plat::testing::failNext(entry.substr(0, equals), code);
    }
    return true;
}

[[maybe_unused]] const bool faultsFromEnvironment = armFaultsFromEnvironment();

} // namespace
