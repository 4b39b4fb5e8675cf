#include "game/save/ShareDataServer.h"

#include <plat/text.h>

#include <cstring>

namespace {

using namespace SaverLink;
constexpr uint32_t oldestLoadableVersion = 4;

} // namespace

ShareDataServer::~ShareDataServer() = default;

bool ShareDataServer::create() {
    return ShareData::create(mappingSize, mappingName, processEventName, terminateEventName);
}

uint32_t ShareDataServer::readWord(size_t offset) {
    return __atomic_load_n(reinterpret_cast<const uint32_t*>(bytes(offset)), __ATOMIC_ACQUIRE);
}

void ShareDataServer::writeWord(size_t offset, uint32_t value) {
    __atomic_store_n(reinterpret_cast<uint32_t*>(bytes(offset)), value, __ATOMIC_RELEASE);
}

void ShareDataServer::writeShareData(uint32_t key, const void* data, uint32_t length) {
    writeWord(saveLengthOffset, length);
    if (length > 0)
        std::memcpy(bytes(saveDataOffset), data, length);
    writeWord(saveKeyOffset, key);
}

void ShareDataServer::writeEndKey() {
    writeWord(saveKeyOffset, endKey);
}

bool ShareDataServer::waitLoadAnswer(uint32_t& version, uint32_t& landSize, DWORD milliseconds) {
    version = 0;
    landSize = 0;
    if (wait(milliseconds) != 0)
        return false;
    version = readWord(loadVersionOffset);
    landSize = readWord(loadLandSizeOffset);
    return version >= oldestLoadableVersion;
}

const uint8_t* ShareDataServer::requestBlock(uint32_t key, uint32_t& size, DWORD milliseconds,
                                             int* waitResult) {
    size = 0;
    writeWord(loadRequestOffset, key);
    const int result = wait(milliseconds);
    if (waitResult)
        *waitResult = result;
    if (result != 0)
        return nullptr;
    size = readWord(loadLengthOffset);
    return bytes(loadDataOffset);
}

void ShareDataServer::endLoad() {
    writeWord(loadRequestOffset, endKey);
}

std::wstring saverSaveParameters(const std::string& name, uint32_t landSize, uint32_t userMapCount) {
    return L"-" + plat::base::utf8ToWide(name) + L" " + std::to_wstring(landSize) + L" " +
           std::to_wstring(userMapCount);
}

void startSaverProcess(const std::wstring& parameters) {
    ShellExecuteW(nullptr, L"open", saverProgramName, parameters.c_str(), nullptr, SW_HIDE);
}

void killProcessByName(const std::wstring& name) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPALL, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof(PROCESSENTRY32W);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (name != entry.szExeFile)
            continue;
        HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID);
        if (!process)
            continue;
        TerminateProcess(process, 9);
        CloseHandle(process);
        Sleep(100);
    }
    CloseHandle(snapshot);
}
