// The AI task whose behaviour is a script class. Stand-in: the class name, renamed through
// the table of older task names.
#pragma once

#include "game/citizens/AiTask.h"

#include <map>
#include <mutex>
#include <string>

namespace QNL {

class TaskScript : public AiTask {
public:
    // name: the requested class; ownerClassName: the Lua class of the living object.
    TaskScript(const std::string& name, const std::string& ownerClassName);

    // The script class to use for a requested name (older names map to current classes;
    // a "KillTask" of a "Wolf" or a "Fox" is a "PredationTask").
    static std::string fixedName(const std::string& name, const std::string& ownerClassName);
};

// Older task names and their classes; filled on first use under its lock.
extern std::map<std::string, std::string> scriptTaskTable;
extern std::mutex scriptTaskTableMutex;

} // namespace QNL
