// The AI task whose behaviour is a script class: the task is a script object of that class
// from its construction on, and its class's "onInit" runs once it is queued or loaded,
// "update" at every step (1 finished, -1 failed, anything else goes on) and "onDestroy" when
// it is destroyed. The fields the class keeps on the task are saved with it. Requested names
// pass a renaming table first, so older task names still find their current classes.
#pragma once

#include "game/citizens/AiTask.h"

#include <map>
#include <mutex>
#include <string>

struct lua_State;

namespace QNL {

class TaskScript : public AiTask {
public:
    TaskScript(LiveObject* owner, const std::string& name);
    // The scripts' constructor: a name of no script class is a Lua error, and no task is made.
    TaskScript(LiveObject* owner, const std::string& name, lua_State* L);
    // Runs "onDestroy".
    ~TaskScript() override;

    // The script class for a requested name (older names map to current classes; a
    // "KillTask" of a "Wolf" or a "Fox" is a "PredationTask").
    static std::string fixedName(const std::string& name, const LiveObject* owner);
    // The same for an owner of that Lua class.
    static std::string fixedName(const std::string& name, const std::string& ownerClassName);
    // fixedName, or a Lua error "no object [<class>]" when the state knows no such class.
    static std::string checkedName(const std::string& name, const LiveObject* owner, lua_State* L);
    // Whether the main script state knows a class of that name (an empty name is none).
    static bool isKnownClass(const std::string& className);

    // Runs "onInit" on the calling thread's script state.
    void callOnInit();
    // A task made by the scripts' collected constructor belongs to its queue once queued:
    // the collector must not delete it as well.
    void dropScriptOwnership();

    std::string getDescription() const override { return getTypeName() + " (" + getLuaClassName() + ")"; }
    std::string getTypeName() const override { return "TaskScript"; }
    void doTask(uint64_t ms) override;
    // The common keys, "sn" and one "v" per number, string or userdata field of the task.
    void save(pugi::xml_node& node) const override;
    // Restores the common keys and the fields (a field named as a method of the class is
    // skipped), then runs "onInit".
    void load(const pugi::xml_node& node) override;
};

// Older task names and their classes; filled by the first caller under its lock and read
// without it afterwards.
extern std::map<std::string, std::string> scriptTaskTable;
extern std::mutex scriptTaskTableMutex;

} // namespace QNL
