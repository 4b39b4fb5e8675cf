// Named file mappings backed by files in the IPC folder, and their views.
#include "plat/win/ipc.h"
#include "win/Handles.h"
#include "win/NamedObjects.h"

#include <sys/mman.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>

namespace plat::win {
namespace {

struct Mapping : Object {
    explicit Mapping(std::shared_ptr<NamedHold> held) : hold(std::move(held)) {}
    std::shared_ptr<NamedHold> hold;
};

// A view holds its mapping's object, so the name lives on after the handle is closed.
struct View {
    size_t bytes;
    std::shared_ptr<NamedHold> hold;
};

constexpr uint64_t viewGranularity = 65536;

std::mutex viewsLock;
std::map<const void*, View>& views() {
    static auto* all = new std::map<const void*, View>;
    return *all;
}

} // namespace
} // namespace plat::win

using plat::win::Mapping;

HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCWSTR name) {
    plat::win::NamedInit init;
    init.size = (static_cast<uint64_t>(maximumSizeHigh) << 32) | maximumSizeLow;
    if (file != INVALID_HANDLE_VALUE || protect != PAGE_READWRITE || init.size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool existed = false;
    auto hold = plat::win::NamedHold::create(plat::win::NamedKind::Mapping, name, init, existed);
    if (!hold)
        return nullptr;
    HANDLE handle = plat::win::addHandle(std::make_shared<Mapping>(std::move(hold)));
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE OpenFileMappingW(DWORD, BOOL, LPCWSTR name) {
    auto hold = plat::win::NamedHold::open(plat::win::NamedKind::Mapping, name);
    if (!hold)
        return nullptr;
    return plat::win::addHandle(std::make_shared<Mapping>(std::move(hold)));
}

LPVOID MapViewOfFile(HANDLE handle, DWORD access, DWORD offsetHigh, DWORD offsetLow, size_t bytes) {
    auto mapping = plat::win::findHandleAs<Mapping>(handle);
    if (!mapping)
        return nullptr;
    const uint64_t offset = (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow;
    const uint64_t size = mapping->hold->size();
    if (offset % plat::win::viewGranularity != 0 || offset >= size || bytes > size - offset) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (bytes == 0)
        bytes = static_cast<size_t>(size - offset);
    const int protection = (access & FILE_MAP_WRITE) ? PROT_READ | PROT_WRITE : PROT_READ;
    void* address = mmap(nullptr, bytes, protection, MAP_SHARED, mapping->hold->fd(),
                         static_cast<off_t>(plat::win::namedHeaderBytes + offset));
    if (address == MAP_FAILED) {
        plat::win::setLastErrorFromErrno(errno);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(plat::win::viewsLock);
    plat::win::views()[address] = plat::win::View{bytes, mapping->hold};
    return address;
}

BOOL UnmapViewOfFile(const void* address) {
    plat::win::View view;
    {
        std::lock_guard<std::mutex> lock(plat::win::viewsLock);
        auto it = plat::win::views().find(address);
        if (it == plat::win::views().end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        view = std::move(it->second);
        plat::win::views().erase(it);
    }
    munmap(const_cast<void*>(address), view.bytes);
    return TRUE;
}
