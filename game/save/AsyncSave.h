// The save job. Its constructor runs the whole block transfer to the save writer on the
// calling thread (the main thread, in the frame that starts the save); Run, on a worker,
// waits for the writer's final answer while the game goes on. Failures are reported to
// the player with codes 21 to 25 and the game continues.
#pragma once

#include "game/save/ShareDataServer.h"
#include "game/save/XmlMemoryWriter.h"

#include <engine/jobs/AsyncJobWaitDepedencies.h>

#include <cstdint>
#include <string>

namespace QNL {

class AsyncSave : public AsyncJobWaitDepedencies {
public:
    static constexpr uint32_t statisticsKey = 105;
    // The first answer also tells that the writer started; it comes within a second unless
    // the writer is missing, and the main thread must not wait the full block time for it.
    static constexpr DWORD firstAnswerMilliseconds = 5000;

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
    void transfer(const std::string& name);
    void fail(const std::string& code);

    ShareDataServer channel;
    bool success = true;
};

// Logs "ERROR! Can't save, error: <code>, mem: <M>" and leaves the player the message
// "@save_error@ (code: <code>, mem: <M>)" (the first of two unseen reports wins). Any thread.
void showSaveError(const std::string& code);

// Runs a save's transfer now and posts its final wait to the task manager; the job is kept
// in saveJob until the frame finds it done. Main thread.
bool startSaveJob(const std::string& name);

} // namespace QNL
