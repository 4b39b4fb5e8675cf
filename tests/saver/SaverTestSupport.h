// Helpers of the save writer's tests: the game side of the link (ShareDataServer) drives the
// real BrackenmoorSaver, started from the test's working folder.
#pragma once

#include <game/save/SaveFileHeader.h>
#include <game/save/ShareDataServer.h>

#include <cstdint>
#include <string>
#include <vector>

namespace savertest {

using Bytes = std::vector<uint8_t>;

struct Block {
    uint32_t key;
    Bytes bytes;
};

// Generous bounds for the waits of the game side; a test never waits for them unless it fails.
inline constexpr DWORD waitLimit = 20000;

// Puts the save writer (a link to the built program) into the working folder, and the folder "save".
void prepareWorkFolder(bool withSaveFolder = true);

// Deterministic test data.
Bytes levelDocument(size_t bytes, uint32_t seed); // XML-like text, compresses well
Bytes pattern(size_t bytes, uint32_t seed);       // repetitive bytes, compresses well
Bytes noise(size_t bytes, uint32_t seed);         // random bytes, does not compress

// The blocks of a complete save in the game's order: 1, 2, 3 to 8, the user maps, 105.
std::vector<Block> completeSave(uint32_t landSize, int userMaps, uint32_t seed);

struct SaveOutcome {
    bool created = false;   // the game side's channel
    uint32_t failedKey = 0; // the first block that was not acknowledged, 0 when none
    int failedWait = 0;     // the wait code for it
    int finalWait = -1;     // the wait for the final answer, -1 when not reached
};

// One save as the game does it: channel, block 1, start with the parameters, the other blocks
// each acknowledged, the end key, the final answer; then waits for the save writer to end.
SaveOutcome runSave(const std::wstring& parameters, const std::vector<Block>& blocks,
                    DWORD limit = waitLimit);

// A load session: channel created, save writer started with the path, nothing awaited yet.
class LoadSession {
public:
    explicit LoadSession(const std::string& path);
    ~LoadSession();
    ShareDataServer server;
    bool answer(uint32_t& version, uint32_t& landSize) {
        return server.view && server.waitLoadAnswer(version, landSize, waitLimit);
    }
    // The block's bytes, or empty with the wait code in result.
    Bytes request(uint32_t key, int& result, DWORD limit = waitLimit);
    // Ends the load and waits for the save writer to end.
    void finish();
};

// Waits (bounded) until no save writer started by this process runs.
bool waitForSaverExit(DWORD limit = waitLimit);
// Kills the save writers started by this process; returns how many.
int killOwnSavers();

// The messages of saveLog.log (the text after the time and its tab), in order.
std::vector<std::string> logMessages();
bool logHas(const std::string& message);
// Waits (bounded) until the log holds the message.
bool waitForLogMessage(const std::string& message, DWORD limit = waitLimit);

Bytes readFile(const std::string& path);
void writeFile(const std::string& path, const Bytes& bytes);
bool fileExists(const std::string& path);

// The stored form a save gives a block: raw below 500 bytes, else LZMA.
Bytes storedForm(const Bytes& data);

// A save file put together by the test: a header of the given version with the blocks at
// their entries. Blocks are appended in the order given; each entry gets offset, stored and
// unpacked lengths (stored 0 for a raw block when rawWithZeroStored).
struct FileBlock {
    SaveBlockEntry SaveFileHeader::*entry;
    Bytes data;
    bool rawWithZeroStored = false;
};
void writeHandMadeSave(const std::string& path, uint32_t version, uint32_t landSize, const Bytes& info,
                       const std::vector<FileBlock>& blocks, SaveFileHeader* written = nullptr);

} // namespace savertest
