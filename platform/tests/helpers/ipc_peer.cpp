// The other process of the named IPC tests.
//
//   ipc_peer link <mapping> <process> <terminate> <request> <bytes>
//     Opens the mapping (of <bytes>) and the events by name. Then, for each set of the
//     request event, reads the key from word 0: key 0 ends the link; any other key k gets
//     its block written and the process event set. Block of key k: word 1 = blockBytes,
//     then blockBytes bytes (k * 37 + i) & 0xFF from byte 8; the last word of the mapping
//     = k. At the end sets the process event, then the terminate event, and exits 0.
//   ipc_peer hold <event> <mapping> <bytes>
//     Creates the event set and a mapping of <bytes> whose last byte is 0xA5, prints
//     "ready <event error> <mapping error>", and holds both until stdin closes.
//
// Exits 2 on bad arguments and 3 when a call fails (the reason on stderr).
#include <plat/text.h>
#include <plat/win.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t blockBytes = 4096;
constexpr DWORD requestWaitMs = 5000;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "ipc_peer: %s failed, error %u\n", what, static_cast<unsigned>(GetLastError()));
    std::exit(3);
}

std::wstring wide(const char* text) {
    return plat::base::utf8ToWide(text);
}

HANDLE openEvent(const char* name) {
    HANDLE event = OpenEventW(EVENT_ALL_ACCESS, FALSE, wide(name).c_str());
    if (!event)
        fail("OpenEventW");
    return event;
}

int link(char** args) {
    HANDLE process = openEvent(args[1]);
    HANDLE terminate = openEvent(args[2]);
    HANDLE request = openEvent(args[3]);
    HANDLE mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, wide(args[0]).c_str());
    if (!mapping)
        fail("OpenFileMappingW");
    auto* view = static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!view)
        fail("MapViewOfFile");
    const uint64_t bytes = std::strtoull(args[4], nullptr, 10);
    for (;;) {
        if (WaitForSingleObject(request, requestWaitMs) != WAIT_OBJECT_0)
            fail("WaitForSingleObject(request)");
        uint32_t key;
        std::memcpy(&key, view, 4);
        if (key == 0)
            break;
        std::memcpy(view + 4, &blockBytes, 4);
        for (uint32_t i = 0; i < blockBytes; ++i)
            view[8 + i] = static_cast<uint8_t>(key * 37 + i);
        std::memcpy(view + bytes - 4, &key, 4);
        if (!SetEvent(process))
            fail("SetEvent(process)");
    }
    SetEvent(process);
    SetEvent(terminate);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    CloseHandle(request);
    CloseHandle(terminate);
    CloseHandle(process);
    return 0;
}

int hold(char** args) {
    HANDLE event = CreateEventW(nullptr, FALSE, TRUE, wide(args[0]).c_str());
    if (!event)
        fail("CreateEventW");
    DWORD eventError = GetLastError();
    const uint64_t bytes = std::strtoull(args[2], nullptr, 10);
    HANDLE mapping =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, static_cast<DWORD>(bytes >> 32),
                           static_cast<DWORD>(bytes), wide(args[1]).c_str());
    if (!mapping)
        fail("CreateFileMappingW");
    DWORD mappingError = GetLastError();
    auto* view = static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (!view)
        fail("MapViewOfFile");
    view[bytes - 1] = 0xA5;
    std::printf("ready %u %u\n", static_cast<unsigned>(eventError), static_cast<unsigned>(mappingError));
    std::fflush(stdout);
    char sink[64];
    while (read(STDIN_FILENO, sink, sizeof sink) > 0) {
    }
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    CloseHandle(event);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 7 && std::strcmp(argv[1], "link") == 0)
        return link(argv + 2);
    if (argc == 5 && std::strcmp(argv[1], "hold") == 0)
        return hold(argv + 2);
    std::fprintf(stderr, "usage: ipc_peer link <mapping> <process> <terminate> <request> <bytes>\n"
                         "       ipc_peer hold <event> <mapping> <bytes>\n");
    return 2;
}
