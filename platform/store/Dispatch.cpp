#include "store/Store.h"

#include "base/Config.h"
#include "plat/testing/store.h"

#include <algorithm>
#include <atomic>

namespace plat::store {

namespace {

struct Entry {
    uint64_t due;
    std::function<void()> run;
};

std::mutex dispatchLock;
std::vector<Entry> queue;
std::multimap<int, CCallbackBase*> callbacks;
std::map<SteamAPICall_t, CCallbackBase*> results;
uint64_t pumpCounter = 0;
uint64_t callCounter = 0;
std::atomic<int> latencyOverride{-1};

bool isRegistered(int id, CCallbackBase* receiver) {
    auto range = callbacks.equal_range(id);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == receiver)
            return true;
    return false;
}

} // namespace

void post(uint64_t delay, std::function<void()> run) {
    std::lock_guard<std::mutex> lock(dispatchLock);
    queue.push_back({pumpCounter + std::max<uint64_t>(delay, 1), std::move(run)});
}

SteamAPICall_t newCall() {
    std::lock_guard<std::mutex> lock(dispatchLock);
    return ++callCounter;
}

void deliverCallback(int callbackId, void* record) {
    std::vector<CCallbackBase*> receivers;
    {
        std::lock_guard<std::mutex> lock(dispatchLock);
        auto range = callbacks.equal_range(callbackId);
        for (auto it = range.first; it != range.second; ++it)
            receivers.push_back(it->second);
    }
    for (CCallbackBase* receiver : receivers) {
        {
            // One receiver may drop another while it runs.
            std::lock_guard<std::mutex> lock(dispatchLock);
            if (!isRegistered(callbackId, receiver))
                continue;
        }
        receiver->Run(record);
    }
}

void deliverResult(SteamAPICall_t call, void* record) {
    CCallbackBase* receiver = nullptr;
    {
        std::lock_guard<std::mutex> lock(dispatchLock);
        auto it = results.find(call);
        if (it == results.end())
            return;
        receiver = it->second;
        results.erase(it);
    }
    receiver->Run(record, false, call);
}

void dropPending() {
    std::lock_guard<std::mutex> lock(dispatchLock);
    queue.clear();
}

uint64_t pumps() {
    std::lock_guard<std::mutex> lock(dispatchLock);
    return pumpCounter;
}

uint64_t latency() {
    const int over = latencyOverride.load();
    if (over >= 0)
        return std::max(over, 1);
    return static_cast<uint64_t>(std::max<long long>(plat::base::config::getNumber("BRK_STORE_LATENCY", 1), 1));
}

} // namespace plat::store

using namespace plat::store;

void SteamAPI_RunCallbacks() {
    std::vector<Entry> due;
    {
        std::lock_guard<std::mutex> lock(dispatchLock);
        ++pumpCounter;
        auto split = std::stable_partition(queue.begin(), queue.end(),
                                           [](const Entry& e) { return e.due > pumpCounter; });
        due.assign(std::make_move_iterator(split), std::make_move_iterator(queue.end()));
        queue.erase(split, queue.end());
    }
    for (Entry& entry : due)
        entry.run();
}

void SteamAPI_RegisterCallback(CCallbackBase* receiver, int callbackId) {
    std::lock_guard<std::mutex> lock(dispatchLock);
    callbacks.emplace(callbackId, receiver);
}

void SteamAPI_UnregisterCallback(CCallbackBase* receiver) {
    std::lock_guard<std::mutex> lock(dispatchLock);
    for (auto it = callbacks.begin(); it != callbacks.end();)
        it = it->second == receiver ? callbacks.erase(it) : std::next(it);
}

void SteamAPI_RegisterCallResult(CCallbackBase* receiver, SteamAPICall_t call) {
    std::lock_guard<std::mutex> lock(dispatchLock);
    results[call] = receiver;
}

void SteamAPI_UnregisterCallResult(CCallbackBase* receiver, SteamAPICall_t call) {
    std::lock_guard<std::mutex> lock(dispatchLock);
    auto it = results.find(call);
    if (it != results.end() && it->second == receiver)
        results.erase(it);
}

namespace plat::testing::store {

void setLatency(int pumps) { latencyOverride.store(pumps); }

uint64_t pumpCount() { return plat::store::pumps(); }

size_t pendingCount() {
    std::lock_guard<std::mutex> lock(dispatchLock);
    return queue.size();
}

} // namespace plat::testing::store
