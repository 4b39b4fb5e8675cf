// The GUI library's logger while its log file cannot be written (a read-only game folder):
// it drops every line, where the library's own logger would refuse to start.
#pragma once

#include <CEGUI/Logger.h>
#include <CEGUI/String.h>

namespace GUI {

class DiscardingLogger : public CEGUI::Logger {
public:
    void logEvent(const CEGUI::String&, CEGUI::LoggingLevel) override {}
    void setLogFilename(const CEGUI::String&, bool) override {}
};

} // namespace GUI
