#include "game/save/AsyncSave.h"

#include "game/save/ShareDataServer.h"
#include "game/world/GameStatistics.h"

#include <pugixml.hpp>

namespace QNL {

void AsyncSave::writeStatistics(xml_memory_writer& writer) {
    GameStatistics* statistics = GameStatistics::getInstance();
    statistics->compact();
    pugi::xml_document document;
    statistics->save(document);
    document.save(writer, "\t", pugi::format_indent, pugi::encoding_utf16_le);
    const unsigned char end = 0;
    writer.write(&end, 1);
    --writer.written;
}

void AsyncSave::sendStatistics(ShareDataServer& link) {
    xml_memory_writer writer;
    writeStatistics(writer);
    link.writeShareData(statisticsKey, writer.buffer, writer.written);
}

} // namespace QNL
