// The game's side of the shared-memory channel to the save writer: a named mapping and
// two named auto-reset events (process and termination), created by create() and closed
// by the destructor. One thread uses an instance; the events synchronise the two processes.
#pragma once

#include <plat/win.h>

#include <cstdint>
#include <string>

namespace QNL {

class ShareData {
public:
    ShareData();
    virtual ~ShareData();
    ShareData(const ShareData&) = delete;
    ShareData& operator=(const ShareData&) = delete;

    // Creates both events and the mapping and maps size bytes of it. False with error set
    // when a step fails; what was created before stays open until destruction. Refused when
    // the process event exists already (another channel or process holds it), and when a
    // mapping of the name exists already with fewer than size bytes.
    bool create(uint32_t size, const std::wstring& mappingName, const std::wstring& processEventName,
                const std::wstring& terminationEventName);

    // Waits for either event, the termination event first: 1 termination, 0 process,
    // 2 failed or abandoned, 3 timed out. INFINITE waits without limit. The event that
    // ends the wait is reset by it.
    int wait(DWORD milliseconds);

    HANDLE processEvent;
    HANDLE terminationEvent;
    HANDLE mapping;
    void* view; // size bytes of the mapping, read-write; set by a successful create()
    std::string error;
};

} // namespace QNL
