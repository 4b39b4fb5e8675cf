// The save writer's log "saveLog.log": one line per message, the local time, a tab and the
// message; no levels and no source places. Any thread may log; lines never mix.
//
//   SAVELOG << "Buffer [" << name << "] end copy";
#pragma once

#include <sstream>
#include <string>

// Opens "saveLog.log" in the working directory, truncating it, unless it is open already.
// A log that cannot be opened leaves the run without log lines.
void openSaveLog();
void closeSaveLog();

// Appends one finished line and flushes it, under the log lock; nothing while the log is closed.
void writeLog(const std::string& line);

// One message: takes the time when made, writes the line when destroyed.
class SaveLogLine {
public:
    SaveLogLine();
    ~SaveLogLine();
    SaveLogLine(const SaveLogLine&) = delete;
    SaveLogLine& operator=(const SaveLogLine&) = delete;
    std::ostringstream& stream() { return line_; }

private:
    std::ostringstream line_;
};

#define SAVELOG SaveLogLine().stream()

// Wide text (paths, the save name) as UTF-8.
std::string toUtf8(const std::wstring& text);
