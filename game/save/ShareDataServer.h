// The game's side of the saver link: it creates the shared memory "SaverSharedMemory" and
// the events "S_SHARE_EVENT_PROCESS" and "S_SHARE_EVENT_TERMINATE", starts the save writer
// hidden, and hands it a save's blocks or asks it for a saved level's blocks.
//
// Save direction: each block goes in as its length at offset 4 and its bytes at 8, then its
// key at 0; the save writer acknowledges it with the process event. Key 100 ends the
// transfer; the process event then tells that the file was handled.
// Load direction: the save writer first answers the version (offset 0) and the land size
// (offset 4); a request is a key at offset 8, answered with the length at 12 and the bytes
// at 16. Key 100 at offset 8 ends the load.
//
// One thread uses an instance. Waits return ShareData::wait's codes: 0 the process event,
// 1 the save writer closed its side, 2 the wait failed, 3 time-out.
#pragma once

#include <engine/core/ShareData.h>
#include <game/save/SaverLink.h>

#include <cstdint>
#include <string>

class ShareDataServer : public QNL::ShareData {
public:
    static constexpr uint32_t endKey = 100;
    static constexpr DWORD blockWaitMilliseconds = 100000;
    static constexpr DWORD answerWaitMilliseconds = 5000;

    // Closes both events, the view and the mapping; signals nothing.
    ~ShareDataServer() override;

    // Creates the channel; refused while the process event exists (another channel is open).
    bool create();

    // Save direction: places one block (length and bytes first, the key last); false, with
    // nothing written, for a block longer than the mapping holds after its words.
    bool writeShareData(uint32_t key, const void* data, uint32_t length);
    // Save direction: the end key, written alone.
    void writeEndKey();

    // Load direction: waits for the save writer's first answer; false when none came or it
    // gave up (both values 0), or for a file older than version 4.
    bool waitLoadAnswer(uint32_t& version, uint32_t& landSize, DWORD milliseconds = answerWaitMilliseconds);
    // Load direction: asks for a block and waits for it. The bytes stay valid until the next
    // request; null (size 0) when no answer came, with the wait's code in waitResult.
    const uint8_t* requestBlock(uint32_t key, uint32_t& size, DWORD milliseconds = blockWaitMilliseconds,
                                int* waitResult = nullptr);
    // Load direction: the end key in the request word; nothing is awaited.
    void endLoad();

private:
    uint8_t* bytes(size_t offset) { return static_cast<uint8_t*>(view) + offset; }
    uint32_t readWord(size_t offset);
    void writeWord(size_t offset, uint32_t value);
};

// The save writer's program, started from the working directory.
inline const wchar_t* const saverProgramName = L"BrackenmoorSaver.exe";

// The save writer's command line for a save: "-" + name (empty for an autosave), the land
// size and the number of user maps, separated by blanks. The first argument is quoted when
// the name holds a blank or a quote, so that the writer reads the name whole.
std::wstring saverSaveParameters(const std::string& name, uint32_t landSize, uint32_t userMapCount);
// The save writer's command line for a load: the save file's path as one argument, quoted
// like the save's name, so that a path with a blank is one argument, not two.
std::wstring saverLoadParameters(const std::wstring& path);
// Starts the save writer hidden with the parameters (a save's, or the save file's path for a
// load); false when it could not be started.
bool startSaverProcess(const std::wstring& parameters);
// Ends the running processes of that program name that this process started; the same
// program started by another process is left alone.
void killProcessByName(const std::wstring& name);
