#include "saver/ShareDataClient.h"

ShareDataClient::~ShareDataClient() {
    signalProcess();
    signalTerminate();
}

bool ShareDataClient::open(const std::wstring& mappingName, const std::wstring& processEventName,
                           const std::wstring& terminateEventName) {
    processEvent = OpenEventW(EVENT_ALL_ACCESS, FALSE, processEventName.c_str());
    if (!processEvent) {
        error = "function: OpenEvent process, error: " + std::to_string(GetLastError());
        return false;
    }
    terminationEvent = OpenEventW(EVENT_ALL_ACCESS, FALSE, terminateEventName.c_str());
    if (!terminationEvent) {
        error = "function: OpenEvent termination, error: " + std::to_string(GetLastError());
        return false;
    }
    mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, mappingName.c_str());
    if (!mapping) {
        error = ", function: OpenFileMapping, error: " + std::to_string(GetLastError());
        return false;
    }
    // The size the game creates: a smaller mapping holding the name fails here.
    view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, SaverLink::mappingSize);
    if (!view) {
        error = "function: MapViewOfFile, error: " + std::to_string(GetLastError());
        return false;
    }
    return true;
}

uint32_t ShareDataClient::readWord(size_t offset) const {
    return __atomic_load_n(reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(view) + offset),
                           __ATOMIC_ACQUIRE);
}

void ShareDataClient::writeWord(size_t offset, uint32_t value) {
    __atomic_store_n(reinterpret_cast<uint32_t*>(bytes(offset)), value, __ATOMIC_RELEASE);
}

void ShareDataClient::signalProcess() {
    if (processEvent)
        SetEvent(processEvent);
}

void ShareDataClient::signalTerminate() {
    if (terminationEvent)
        SetEvent(terminationEvent);
}
