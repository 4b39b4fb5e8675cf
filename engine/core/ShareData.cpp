#include "engine/core/ShareData.h"

namespace QNL {

ShareData::ShareData() : processEvent(nullptr), terminationEvent(nullptr), mapping(nullptr), view(nullptr) {}

ShareData::~ShareData() {
    if (processEvent)
        CloseHandle(processEvent);
    if (terminationEvent)
        CloseHandle(terminationEvent);
    if (view)
        UnmapViewOfFile(view);
    if (mapping)
        CloseHandle(mapping);
}

bool ShareData::create(uint32_t size, const std::wstring& mappingName, const std::wstring& processEventName,
                       const std::wstring& terminationEventName) {
    processEvent = CreateEventW(nullptr, FALSE, FALSE, processEventName.c_str());
    if (!processEvent) {
        error = "Function: CreateEvent process, error: " + std::to_string(GetLastError());
        return false;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        error = "Function: Application process event already started";
        return false;
    }

    terminationEvent = CreateEventW(nullptr, FALSE, FALSE, terminationEventName.c_str());
    if (!terminationEvent) {
        error = "Function: CreateEvent termination, error: " + std::to_string(GetLastError());
        return false;
    }
    // A saver of the previous channel that is still closing holds the event, set by its end.
    if (GetLastError() == ERROR_ALREADY_EXISTS)
        ResetEvent(terminationEvent);

    mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, mappingName.c_str());
    if (!mapping) {
        error = "Function: CreateFileMapping, error: " + std::to_string(GetLastError());
        return false;
    }

    // The size asked for: a smaller mapping already holding the name fails here.
    view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, size);
    if (!view) {
        error = "Function: MapViewOfFile, error: " + std::to_string(GetLastError());
        return false;
    }
    return true;
}

int ShareData::wait(DWORD milliseconds) {
    const HANDLE events[2] = {terminationEvent, processEvent};
    switch (WaitForMultipleObjects(2, events, FALSE, milliseconds)) {
    case WAIT_OBJECT_0:
        return 1;
    case WAIT_OBJECT_0 + 1:
        return 0;
    case WAIT_ABANDONED_0:
    case WAIT_ABANDONED_0 + 1:
    case WAIT_FAILED:
        return 2;
    case WAIT_TIMEOUT:
        return 3;
    default:
        return 0;
    }
}

} // namespace QNL
