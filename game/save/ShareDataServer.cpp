#include "game/save/ShareDataServer.h"

#include "game/save/XmlMemoryWriter.h"

#include <engine/core/Log.h>

#include <plat/text.h>

namespace {

using namespace SaverLink;
constexpr uint32_t oldestLoadableVersion = 4;

} // namespace

ShareDataServer::~ShareDataServer() = default;

bool ShareDataServer::create() {
    return ShareData::create(mappingSize, mappingName, processEventName, terminateEventName);
}

// The words and blocks of the region go through the checked copies; the events that hand the
// region over order them for the other side.
uint32_t ShareDataServer::readWord(size_t offset) {
    uint32_t value = 0;
    QNL::checkedReadWord(&value, bytes(offset));
    return value;
}

void ShareDataServer::writeWord(size_t offset, uint32_t value) {
    QNL::checkedCopy(bytes(offset), &value, sizeof value);
}

bool ShareDataServer::writeShareData(uint32_t key, const void* data, uint32_t length) {
    if (length > mappingSize - saveDataOffset)
        return false;
    writeWord(saveLengthOffset, length);
    if (length > 0)
        QNL::checkedCopy(bytes(saveDataOffset), data, length);
    writeWord(saveKeyOffset, key);
    return true;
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
    const uint32_t length = readWord(loadLengthOffset);
    // A length beyond the mapping is the writer's fault, never a read past it.
    if (length > mappingSize - loadDataOffset) {
        QLOG(2) << "ERROR! key[" << key << "] answered " << length << " bytes";
        return nullptr;
    }
    size = length;
    return bytes(loadDataOffset);
}

void ShareDataServer::endLoad() {
    writeWord(loadRequestOffset, endKey);
}

namespace {

// One argument as CommandLineToArgvW splits it back: quoted when it holds a blank, a tab or
// a quote, with the backslashes before a quote (and before the closing quote) doubled.
std::wstring quoteArgument(const std::wstring& text) {
    if (!text.empty() && text.find_first_of(L" \t\"") == std::wstring::npos)
        return text;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : text) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(2 * backslashes, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

} // namespace

std::wstring saverSaveParameters(const std::string& name, uint32_t landSize, uint32_t userMapCount) {
    return quoteArgument(L"-" + plat::base::utf8ToWide(name)) + L" " + std::to_wstring(landSize) + L" " +
           std::to_wstring(userMapCount);
}

std::wstring saverLoadParameters(const std::wstring& path) {
    return quoteArgument(path);
}

bool startSaverProcess(const std::wstring& parameters) {
    return reinterpret_cast<uintptr_t>(
               ShellExecuteW(nullptr, L"open", saverProgramName, parameters.c_str(), nullptr, SW_HIDE)) > 32;
}

void killProcessByName(const std::wstring& name) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPALL, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return;
    const DWORD self = GetCurrentProcessId();
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof(PROCESSENTRY32W);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        // Only the writers this game started: another game's writer may be saving its city.
        if (name != entry.szExeFile || entry.th32ParentProcessID != self)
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
