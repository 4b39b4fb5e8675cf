// PDH's processor-time counter over the "cpu" line of /proc/stat.
#include "plat/pdh.h"

#include "base/Faults.h"

#include <cmath>
#include <cwctype>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

namespace plat::win {

struct PdhCounter {
    PdhQuery* query = nullptr;
};

struct PdhQuery {
    std::vector<std::unique_ptr<PdhCounter>> counters;
    int samples = 0;
    uint64_t busy[2] = {0, 0}; // previous and last sample
    uint64_t total[2] = {0, 0};
};

namespace {

std::mutex pdhLock;
std::set<PdhQuery*>& queries() {
    static auto* open = new std::set<PdhQuery*>;
    return *open;
}
std::string& statPath() {
    static auto* path = new std::string("/proc/stat");
    return *path;
}

bool validQuery(PdhQuery* query) {
    return query && queries().count(query) != 0;
}

bool validCounter(PdhCounter* counter) {
    return counter && validQuery(counter->query);
}

std::wstring lowered(LPCWSTR text) {
    std::wstring out = text ? text : L"";
    for (wchar_t& c : out)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return out;
}

// Busy and total jiffies of all processors; false when the line is missing.
bool readCpuLine(uint64_t& busy, uint64_t& total) {
    std::ifstream file(statPath());
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string label;
        fields >> label;
        if (label != "cpu")
            continue;
        // user nice system idle iowait irq softirq steal (guest time is inside user)
        uint64_t value[8] = {};
        int read = 0;
        while (read < 8 && fields >> value[read])
            ++read;
        if (read < 4)
            return false;
        const uint64_t idle = value[3] + value[4];
        total = 0;
        for (int i = 0; i < 8; ++i)
            total += value[i];
        busy = total - idle;
        return true;
    }
    return false;
}

} // namespace

void setProcStatPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(pdhLock);
    statPath() = path;
}

} // namespace plat::win

using namespace plat::win;

PDH_STATUS PdhOpenQueryW(LPCWSTR dataSource, DWORD_PTR, PDH_HQUERY* query) {
    int64_t code;
    if (plat::base::takeFault("PdhOpenQuery", code))
        return static_cast<PDH_STATUS>(code);
    if (!query || (dataSource && *dataSource))
        return PDH_INVALID_ARGUMENT;
    std::lock_guard<std::mutex> lock(pdhLock);
    *query = new PdhQuery;
    queries().insert(*query);
    return ERROR_SUCCESS;
}

PDH_STATUS PdhAddEnglishCounterW(PDH_HQUERY query, LPCWSTR path, DWORD_PTR, PDH_HCOUNTER* counter) {
    int64_t code;
    if (plat::base::takeFault("PdhAddEnglishCounter", code))
        return static_cast<PDH_STATUS>(code);
    std::lock_guard<std::mutex> lock(pdhLock);
    if (!validQuery(query))
        return PDH_INVALID_HANDLE;
    if (!path || !counter)
        return PDH_INVALID_ARGUMENT;
    if (lowered(path) != L"\\processor(_total)\\% processor time")
        return PDH_CSTATUS_NO_OBJECT;
    auto made = std::make_unique<PdhCounter>();
    made->query = query;
    *counter = made.get();
    query->counters.push_back(std::move(made));
    return ERROR_SUCCESS;
}

PDH_STATUS PdhCollectQueryData(PDH_HQUERY query) {
    std::lock_guard<std::mutex> lock(pdhLock);
    if (!validQuery(query))
        return PDH_INVALID_HANDLE;
    uint64_t busy = 0, total = 0;
    if (!readCpuLine(busy, total))
        return PDH_NO_DATA;
    query->busy[0] = query->busy[1];
    query->total[0] = query->total[1];
    query->busy[1] = busy;
    query->total[1] = total;
    ++query->samples;
    return ERROR_SUCCESS;
}

PDH_STATUS PdhGetFormattedCounterValue(PDH_HCOUNTER counter, DWORD format, DWORD* type, PDH_FMT_COUNTERVALUE* value) {
    std::lock_guard<std::mutex> lock(pdhLock);
    if (!validCounter(counter))
        return PDH_INVALID_HANDLE;
    if (!value)
        return PDH_INVALID_ARGUMENT;
    if (type)
        *type = 0;
    PdhQuery& query = *counter->query;
    double percent = 0.0;
    bool valid = query.samples >= 2;
    if (valid) {
        const uint64_t totalDelta = query.total[1] - query.total[0];
        const uint64_t busyDelta = query.busy[1] - query.busy[0];
        if (query.total[1] < query.total[0] || query.busy[1] < query.busy[0])
            valid = false; // the counters went back: no interval
        else if (totalDelta > 0)
            percent = 100.0 * static_cast<double>(busyDelta) / static_cast<double>(totalDelta);
    }
    value->CStatus = valid ? PDH_CSTATUS_VALID_DATA : static_cast<DWORD>(PDH_CSTATUS_INVALID_DATA);
    if (format & PDH_FMT_DOUBLE)
        value->doubleValue = percent;
    else if (format & PDH_FMT_LARGE)
        value->largeValue = static_cast<int64_t>(std::lround(percent));
    else if (format & PDH_FMT_LONG)
        value->longValue = static_cast<LONG>(std::lround(percent));
    else
        return PDH_INVALID_ARGUMENT;
    return valid ? static_cast<PDH_STATUS>(ERROR_SUCCESS) : PDH_INVALID_DATA;
}

PDH_STATUS PdhCloseQuery(PDH_HQUERY query) {
    std::lock_guard<std::mutex> lock(pdhLock);
    if (!validQuery(query))
        return PDH_INVALID_HANDLE;
    queries().erase(query);
    delete query;
    return ERROR_SUCCESS;
}
