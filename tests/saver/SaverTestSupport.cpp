#include "SaverTestSupport.h"

#include <saver/Compression.h>

#include <plat/testing/Isolation.h>
#include <plat/text.h>
#include <plat/win.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace savertest {

void prepareWorkFolder(bool withSaveFolder) {
    const fs::path program = fs::path(plat::testing::executableFolder()) / "BrackenmoorSaver";
    ASSERT_TRUE(fs::exists(program)) << program;
    fs::create_symlink(program, "BrackenmoorSaver");
    if (withSaveFolder)
        fs::create_directory("save");
}

Bytes levelDocument(size_t bytes, uint32_t seed) {
    std::mt19937 random(seed);
    static const char* const kinds[] = {"building", "citizen", "tree", "resource", "animal", "road"};
    std::string text = "<?xml version=\"1.0\"?>\n<level>\n";
    for (uint32_t id = 1; text.size() < bytes; ++id)
        text += "\t<" + std::string(kinds[random() % 6]) + " id=\"" + std::to_string(id) + "\" x=\"" +
                std::to_string(random() % 1024) + "\" y=\"" + std::to_string(random() % 1024) +
                "\" state=\"" + std::to_string(random() % 7) + "\"/>\n";
    text.resize(bytes);
    return Bytes(text.begin(), text.end());
}

Bytes pattern(size_t bytes, uint32_t seed) {
    Bytes data(bytes);
    for (size_t i = 0; i < bytes; ++i)
        data[i] = static_cast<uint8_t>((i / 64 + seed) % 7 * 31 + (i % 5));
    return data;
}

Bytes noise(size_t bytes, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes data(bytes);
    for (uint8_t& b : data)
        b = static_cast<uint8_t>(random());
    return data;
}

std::vector<Block> completeSave(uint32_t landSize, int userMaps, uint32_t seed) {
    const size_t cells = size_t(landSize) * landSize;
    std::vector<Block> blocks = {
        {1, levelDocument(2000, seed + 1)},   {2, pattern(525712, seed + 2)},
        {3, levelDocument(200000, seed + 3)}, {4, pattern(8 * cells, seed + 4)},
        {5, pattern(4 * cells, seed + 5)},    {6, pattern(4 * cells, seed + 6)},
        {7, pattern(4 * cells, seed + 7)},    {8, pattern(cells, seed + 8)},
    };
    for (int i = 0; i < userMaps; ++i)
        blocks.push_back({uint32_t(9 + i), pattern(cells, seed + 20 + i)});
    blocks.push_back({105, levelDocument(300, seed + 9)});
    return blocks;
}

SaveOutcome runSave(const std::wstring& parameters, const std::vector<Block>& blocks, DWORD limit) {
    SaveOutcome outcome;
    ShareDataServer server;
    outcome.created = server.create();
    EXPECT_TRUE(outcome.created) << server.error;
    if (!outcome.created)
        return outcome;
    server.writeShareData(blocks[0].key, blocks[0].bytes.data(), uint32_t(blocks[0].bytes.size()));
    startSaverProcess(parameters);
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (i > 0)
            server.writeShareData(blocks[i].key, blocks[i].bytes.data(), uint32_t(blocks[i].bytes.size()));
        const int result = server.wait(limit);
        if (result != 0) {
            outcome.failedKey = blocks[i].key;
            outcome.failedWait = result;
            break;
        }
    }
    if (outcome.failedKey == 0) {
        server.writeEndKey();
        outcome.finalWait = server.wait(limit);
    }
    EXPECT_TRUE(waitForSaverExit());
    return outcome;
}

LoadSession::LoadSession(const std::string& path) {
    const bool created = server.create();
    EXPECT_TRUE(created) << server.error;
    if (created)
        startSaverProcess(plat::base::utf8ToWide(path));
}

LoadSession::~LoadSession() {
    if (server.view && !waitForSaverExit(0)) {
        server.endLoad();
        if (!waitForSaverExit(2000))
            killOwnSavers();
    }
}

Bytes LoadSession::request(uint32_t key, int& result, DWORD limit) {
    uint32_t size = 0;
    const uint8_t* bytes = server.requestBlock(key, size, limit, &result);
    return bytes ? Bytes(bytes, bytes + size) : Bytes();
}

void LoadSession::finish() {
    if (!server.view)
        return;
    server.endLoad();
    EXPECT_TRUE(waitForSaverExit());
}

namespace {

template <class Action> int forOwnSavers(Action action) {
    int found = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPALL, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (std::wstring(entry.szExeFile) == saverProgramName &&
            entry.th32ParentProcessID == GetCurrentProcessId()) {
            ++found;
            action(entry.th32ProcessID);
        }
    }
    CloseHandle(snapshot);
    return found;
}

} // namespace

bool waitForSaverExit(DWORD limit) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit);
    for (;;) {
        if (forOwnSavers([](DWORD) {}) == 0)
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int killOwnSavers() {
    return forOwnSavers([](DWORD pid) {
        HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
        if (process) {
            TerminateProcess(process, 9);
            CloseHandle(process);
        }
    });
}

std::vector<std::string> logMessages() {
    std::ifstream in("saveLog.log");
    std::vector<std::string> messages;
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        messages.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
    }
    return messages;
}

bool logHas(const std::string& message) {
    for (const std::string& m : logMessages())
        if (m == message)
            return true;
    return false;
}

bool waitForLogMessage(const std::string& message, DWORD limit) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit);
    while (!logHas(message)) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

bool fileExists(const std::string& path) {
    return fs::exists(fs::symlink_status(path));
}

Bytes storedForm(const Bytes& data) {
    Bytes stored = data;
    if (data.size() < 500)
        return stored;
    int result = 0;
    const uint32_t length =
        compressLzma(stored.data(), uint32_t(stored.size()), uint32_t(stored.size() - 5), result);
    EXPECT_EQ(result, 0);
    stored.resize(length);
    return stored;
}

void writeHandMadeSave(const std::string& path, uint32_t version, uint32_t landSize, const Bytes& info,
                       const std::vector<FileBlock>& blocks, SaveFileHeader* written) {
    SaveFileHeader header;
    header.init();
    header.version = version;
    header.landSize = landSize;
    header.pictureOffset = SaveFileHeader::size;
    header.infoOffset = SaveFileHeader::size;
    header.infoSize = uint32_t(info.size());
    std::vector<Bytes> compressedForms(blocks.size());
    uint64_t offset = SaveFileHeader::size + info.size();
    for (size_t i = 0; i < blocks.size(); ++i) {
        const FileBlock& block = blocks[i];
        if (!block.rawWithZeroStored)
            compressedForms[i] = storedForm(block.data);
        SaveBlockEntry& entry = header.*block.entry;
        entry.offset = uint32_t(offset);
        entry.storedSize = block.rawWithZeroStored ? 0 : uint32_t(compressedForms[i].size());
        entry.unpackedSize = uint32_t(block.data.size());
        offset += block.rawWithZeroStored ? block.data.size() : compressedForms[i].size();
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    out.write(reinterpret_cast<const char*>(info.data()), std::streamsize(info.size()));
    for (size_t i = 0; i < blocks.size(); ++i) {
        const Bytes& stored = blocks[i].rawWithZeroStored ? blocks[i].data : compressedForms[i];
        out.write(reinterpret_cast<const char*>(stored.data()), std::streamsize(stored.size()));
    }
    if (written)
        *written = header;
}

} // namespace savertest
