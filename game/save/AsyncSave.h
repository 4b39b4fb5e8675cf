// The save job. Its constructor (the main thread, in the frame that starts the save) makes
// every block from the map, hands the first to a new channel and starts the save writer;
// Run, on a worker, hands over the other blocks, each acknowledged, then the end key, and
// waits for the writer's final answer while the game goes on. Failures are reported to the
// player with codes 21 to 25 and the game continues. The channel passes from the
// constructor's thread to Run's; no two threads use it at once.
#pragma once

#include "game/save/SaveBlocks.h"
#include "game/save/ShareDataServer.h"
#include "game/save/XmlMemoryWriter.h"

#include <engine/jobs/AsyncJobWaitDepedencies.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QNL {

class AsyncSave : public AsyncJobWaitDepedencies {
public:
    static constexpr uint32_t statisticsKey = 105;

    explicit AsyncSave(const std::string& name);
    ~AsyncSave() override;

    void Run() override;

    bool succeeded() const { return success; }

    // Merges the old days of the statistics and writes their "STATS" document through the
    // writer: UTF-16 little-endian without a byte-order mark, the XML declaration, a line feed
    // and one tab per level; a zero byte follows, not counted in the writer's length.
    static void writeStatistics(xml_memory_writer& writer);
    // Writes the statistics into the level XML buffer and hands them to the save writer as
    // block 105.
    static void sendStatistics(ShareDataServer& link);

private:
    void prepare(const std::string& name);
    void transfer();
    void fail(const std::string& code);

    // Closed at the end of Run.
    std::unique_ptr<ShareDataServer> channel = std::make_unique<ShareDataServer>();
    // In key order; the first is handed over by the constructor.
    std::vector<SaveBlock> blocks;
    bool success = true;
};

// Logs "ERROR! Can't save, error: <code>, mem: <M>" and leaves the player the message
// "@save_error@ (code: <code>, mem: <M>)" (the first of two unseen reports wins). Any thread.
void showSaveError(const std::string& code);

// Makes the save's blocks and starts the writer now, and posts the hand-over of the blocks
// and the final wait to the task manager; the job is kept in saveJob until the frame finds
// it done. Main thread.
bool startSaveJob(const std::string& name);

} // namespace QNL
