// Saving and loading a representative save through the real BrackenmoorSaver (a 55 MiB
// LEVEL document of XML text, 8 MiB of terrain layers, a 525,712-byte picture and the small
// blocks), driven by the game side of the link as the game drives it; and, in the same run,
// the same bytes compressed and decompressed by `xz -6 -T8` for comparison.
//
// Run from the build's bin folder (the save writer is found beside this program). Prints
// wall times, bytes on disk and the ratios against xz; takes the best of three runs.
#include <game/save/ShareDataServer.h>

#include <plat/text.h>
#include <plat/win.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr int runs = 3;
constexpr DWORD waitLimit = 100000;

struct Block {
    uint32_t key;
    Bytes bytes;
};

double seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The level document as the game writes it: indented XML, UTF-16 little-endian.
Bytes levelDocument(size_t bytes) {
    std::mt19937 random(11);
    static const char* const kinds[] = {"building", "citizen", "tree", "resource", "animal", "road", "task"};
    std::string text = "<?xml version=\"1.0\"?>\n<level version=\"10\">\n";
    text.reserve(bytes / 2 + 256);
    for (uint32_t id = 1; text.size() < bytes / 2; ++id) {
        const char* kind = kinds[random() % 7];
        text += "\t<" + std::string(kind) + " id=\"" + std::to_string(id) + "\" x=\"" +
                std::to_string(random() % 2048) + "." + std::to_string(random() % 100) + "\" y=\"" +
                std::to_string(random() % 2048) + "." + std::to_string(random() % 100) + "\" hp=\"" +
                std::to_string(random() % 101) + "\" state=\"" + std::to_string(random() % 9) + "\">\n";
        if (random() % 3 == 0)
            text += "\t\t<storage wood=\"" + std::to_string(random() % 50) + "\" stone=\"" +
                    std::to_string(random() % 50) + "\" food=\"" + std::to_string(random() % 200) + "\"/>\n";
        text += "\t</" + std::string(kind) + ">\n";
    }
    text.resize(bytes / 2);
    Bytes utf16(bytes, 0);
    for (size_t i = 0; i < text.size(); ++i)
        utf16[2 * i] = static_cast<uint8_t>(text[i]);
    return utf16;
}

// Per-cell layer bytes: patches of a few ground kinds with ragged borders.
Bytes layers(uint32_t side) {
    std::mt19937 random(12);
    Bytes cells(size_t(side) * side);
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            const uint32_t patch = ((x / 37) * 7 + (y / 29) * 13) % 6;
            cells[size_t(y) * side + x] = static_cast<uint8_t>(random() % 16 == 0 ? random() % 6 : patch);
        }
    return cells;
}

// A rendered preview: smooth colour gradients with some noise, 412 x 319 pixels of 4 bytes.
Bytes picture() {
    std::mt19937 random(13);
    Bytes pixels(525712);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const size_t pixel = i / 4, x = pixel % 412, y = pixel / 412;
        pixels[i] = static_cast<uint8_t>(x / 2 + random() % 8);
        pixels[i + 1] = static_cast<uint8_t>(y / 2 + random() % 8);
        pixels[i + 2] = static_cast<uint8_t>((x + y) / 4 + random() % 8);
        pixels[i + 3] = 255;
    }
    return pixels;
}

Bytes smallBlock(size_t bytes, uint32_t seed) {
    Bytes data(bytes);
    for (size_t i = 0; i < bytes; ++i)
        data[i] = static_cast<uint8_t>((i / 16 + seed) % 11);
    return data;
}

std::vector<Block> representativeSave() {
    return {{1, levelDocument(4096)},
            {2, picture()},
            {3, levelDocument((55u << 20) - 64)},
            {4, smallBlock(64 << 10, 4)},
            {5, smallBlock(64 << 10, 5)},
            {6, smallBlock(64 << 10, 6)},
            {7, smallBlock(64 << 10, 7)},
            {8, layers(2896)},
            {105, levelDocument(200 << 10)}};
}

bool saverRunning() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPALL, 0);
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof(entry);
    bool running = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        running |= std::wstring(entry.szExeFile) == saverProgramName &&
                   entry.th32ParentProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
    return running;
}

void waitForSaverExit() {
    const auto start = Clock::now();
    while (saverRunning() && seconds(start) < 60)
        Sleep(5);
}

bool fail(const std::string& what) {
    std::cerr << "bench_saver: " << what << "\n";
    return false;
}

// One save as the game makes it, timed from the channel's creation to the final answer.
bool timeSave(const std::vector<Block>& blocks, double& elapsed) {
    const auto start = Clock::now();
    ShareDataServer server;
    if (!server.create())
        return fail("channel: " + server.error);
    server.writeShareData(blocks[0].key, blocks[0].bytes.data(), uint32_t(blocks[0].bytes.size()));
    startSaverProcess(saverSaveParameters("bench", 2896, 0));
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (i > 0)
            server.writeShareData(blocks[i].key, blocks[i].bytes.data(), uint32_t(blocks[i].bytes.size()));
        if (server.wait(waitLimit) != 0)
            return fail("block " + std::to_string(blocks[i].key) + " not taken");
    }
    server.writeEndKey();
    if (server.wait(waitLimit) != 0)
        return fail("the save failed (see saveLog.log)");
    elapsed = seconds(start);
    waitForSaverExit();
    return true;
}

// One load as the game makes it, timed from the channel's creation to the last block copied
// out; the copies are checked afterwards.
bool timeLoad(const std::vector<Block>& blocks, double& elapsed) {
    std::vector<Block> served;
    const auto start = Clock::now();
    {
        ShareDataServer server;
        if (!server.create())
            return fail("channel: " + server.error);
        startSaverProcess(L"save//bench.lvl");
        uint32_t version = 0, landSize = 0;
        if (!server.waitLoadAnswer(version, landSize, 5000))
            return fail("no load answer");
        for (uint32_t key : {3u, 1u, 104u, 4u, 5u, 6u, 7u, 8u, 105u}) {
            uint32_t size = 0;
            const uint8_t* bytes = server.requestBlock(key, size, waitLimit);
            if (!bytes)
                return fail("block " + std::to_string(key) + " not served");
            served.push_back({key, Bytes(bytes, bytes + size)});
        }
        server.endLoad();
        elapsed = seconds(start);
    }
    waitForSaverExit();
    for (const Block& copy : served)
        for (const Block& block : blocks)
            if (block.key == copy.key && block.bytes != copy.bytes)
                return fail("block " + std::to_string(copy.key) + " differs");
    return true;
}

bool timeCommand(const std::string& command, double& elapsed) {
    const auto start = Clock::now();
    const int status = std::system(command.c_str());
    elapsed = seconds(start);
    return status == 0 || fail("failed: " + command);
}

} // namespace

int main() {
    const fs::path programFolder = fs::canonical("/proc/self/exe").parent_path();
    const fs::path folder =
        fs::temp_directory_path() / ("brk-bench-saver-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(folder / "save");
    fs::create_directories(folder / "ipc");
    fs::current_path(folder);
    setenv("BRK_IPC_DIR", (folder / "ipc").c_str(), 1);
    setenv("BRK_IPC_NAMESPACE", ("bench" + std::to_string(GetCurrentProcessId())).c_str(), 1);
    fs::create_symlink(programFolder / "BrackenmoorSaver", "BrackenmoorSaver");

    std::cout << "Making the save's blocks..." << std::endl;
    const std::vector<Block> blocks = representativeSave();
    uint64_t rawBytes = 0;
    {
        std::ofstream raw("raw.bin", std::ios::binary);
        for (const Block& block : blocks) {
            raw.write(reinterpret_cast<const char*>(block.bytes.data()), std::streamsize(block.bytes.size()));
            rawBytes += block.bytes.size();
        }
    }

    double bestSave = 1e9, bestLoad = 1e9, bestXz = 1e9, bestUnxz = 1e9;
    bool good = true;
    for (int run = 0; run < runs && good; ++run) {
        double save = 0, load = 0, xz = 0, unxz = 0;
        good = timeSave(blocks, save) && timeLoad(blocks, load) &&
               timeCommand("xz -6 -T8 -k -c raw.bin > raw.xz", xz) &&
               timeCommand("xz -d -T8 -c raw.xz > raw.out", unxz);
        std::printf("run %d: save %.3f s, load %.3f s, xz -6 -T8 %.3f s, xz -d -T8 %.3f s\n", run + 1, save,
                    load, xz, unxz);
        bestSave = std::min(bestSave, save);
        bestLoad = std::min(bestLoad, load);
        bestXz = std::min(bestXz, xz);
        bestUnxz = std::min(bestUnxz, unxz);
    }
    if (good && fs::file_size("raw.out") != rawBytes)
        good = fail("xz gave back a different length");
    if (good) {
        const uint64_t saveBytes = fs::file_size("save/bench.lvl");
        const uint64_t xzBytes = fs::file_size("raw.xz");
        std::printf("\nblocks: %.2f MiB in all (LEVEL %.2f MiB of UTF-16 XML, TEXTURES %.2f MiB, PICTURE %zu "
                    "bytes)\n",
                    rawBytes / 1048576.0, blocks[2].bytes.size() / 1048576.0,
                    blocks[7].bytes.size() / 1048576.0, blocks[1].bytes.size());
        std::printf("%-28s %12s %14s\n", "", "saver", "xz -6 -T8");
        std::printf("%-28s %12.3f %14.3f   ratio %.2f\n", "write / compress, s", bestSave, bestXz,
                    bestSave / bestXz);
        std::printf("%-28s %12.3f %14.3f   ratio %.2f\n", "read / decompress, s", bestLoad, bestUnxz,
                    bestLoad / bestUnxz);
        std::printf("%-28s %12llu %14llu   ratio %.3f\n", "bytes on disk",
                    static_cast<unsigned long long>(saveBytes), static_cast<unsigned long long>(xzBytes),
                    double(saveBytes) / double(xzBytes));
        std::printf("%-28s %12.2f %14.2f\n", "compression (raw / stored)",
                    double(rawBytes) / double(saveBytes), double(rawBytes) / double(xzBytes));
    }
    fs::current_path(fs::temp_directory_path());
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return good ? 0 : 1;
}
