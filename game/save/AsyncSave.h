// The save job. (The least that the statistics need: the statistics block, 105
// "STATISTICS"; the job, its other blocks and the save writer's start come with the level
// files.)
#pragma once

#include "game/save/XmlMemoryWriter.h"

#include <cstdint>

class ShareDataServer;

namespace QNL {

class AsyncSave {
public:
    static constexpr uint32_t statisticsKey = 105;

    // Merges the old days of the statistics and writes their "STATS" document through the
    // writer: UTF-16 little-endian without a byte-order mark, the XML declaration, a line feed
    // and one tab per level; a zero byte follows, not counted in the writer's length.
    static void writeStatistics(xml_memory_writer& writer);
    // Writes the statistics into the level XML buffer and hands them to the save writer as
    // block 105.
    static void sendStatistics(ShareDataServer& link);
};

} // namespace QNL
