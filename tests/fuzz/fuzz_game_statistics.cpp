// The statistics document of a save (block "STATISTICS", UTF-16 XML) as the level load reads
// it, then saved again and each loaded series read back as the building's chart reads it.
#include "game/world/GameStatistics.h"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    QNL::GameStatistics statistics;
    if (!statistics.load(data, size))
        return 0;
    pugi::xml_document saved;
    statistics.save(saved);
    for (const pugi::xml_node b : saved.child("STATS").children("b"))
        for (const pugi::xml_node r : b.children("r")) {
            const QNL::GameStatistics::Records records =
                statistics.getRecords(b.attribute("u").as_uint(), r.attribute("u").as_uint());
            if (records.empty())
                continue;
            const int32_t from = records.front().day;
            QNL::GameStatistics::extractSeries(records, 0, from, from < INT32_MAX - 64 ? from + 64 : INT32_MAX);
        }
    return 0;
}
