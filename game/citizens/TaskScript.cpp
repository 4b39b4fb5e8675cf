#include "game/citizens/TaskScript.h"

#include "game/script/GameLuaMachine.h"
#include "game/world/LiveObject.h"

#include <engine/core/Guarded.h>
#include <engine/core/Log.h>
#include <engine/lua/LuaMachine.h>

#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace QNL {

std::map<std::string, std::string> scriptTaskTable;
std::mutex scriptTaskTableMutex;

namespace {

// Type codes of a saved field ("t").
enum ScriptTaskFieldType { SCRIPT_FIELD_NONE = 0, SCRIPT_FIELD_NUMBER = 1, SCRIPT_FIELD_STRING = 2, SCRIPT_FIELD_OLD_UID = 3, SCRIPT_FIELD_USERDATA = 4 };

int scriptFieldType(lua_State* L, int index) {
    if (lua_isnumber(L, index))
        return SCRIPT_FIELD_NUMBER;
    if (lua_isstring(L, index))
        return SCRIPT_FIELD_STRING;
    if (lua_isuserdata(L, index))
        return SCRIPT_FIELD_USERDATA;
    return SCRIPT_FIELD_NONE;
}

// Whether the class at the top of the stack, or a class it derives from, holds a function of
// that name.
bool classHasFunction(lua_State* L, const char* name) {
    const int top = lua_gettop(L);
    bool found = false;
    // The chain of a class is short; the bound keeps a looped chain finite.
    for (int depth = 0; depth < 32 && !found && lua_istable(L, -1); ++depth) {
        lua_pushstring(L, name);
        lua_rawget(L, -2);
        found = lua_isfunction(L, -1);
        lua_pop(L, 1);
        if (!lua_getmetatable(L, -1))
            break;
    }
    lua_settop(L, top);
    return found;
}

std::string scriptTaskNumberText(lua_Number value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", static_cast<double>(value));
    return text;
}

} // namespace

TaskScript::TaskScript(LiveObject* owner_, const std::string& name) : AiTask(owner_, fixedName(name, owner_)) {}

TaskScript::TaskScript(LiveObject* owner_, const std::string& name, lua_State* L)
    : AiTask(owner_, checkedName(name, owner_, L)) {}

std::string TaskScript::checkedName(const std::string& name, const LiveObject* owner, lua_State* L) {
    std::string result = fixedName(name, owner);
    luaL_getmetatable(L, result.c_str());
    const bool known = lua_istable(L, -1);
    lua_pop(L, 1);
    if (!known)
        luaL_error(L, "no object [%s]", result.c_str());
    return result;
}

bool TaskScript::isKnownClass(const std::string& className) {
    if (className.empty() || !GameLuaMachine::hasInstance())
        return false;
    lua_State* L = GameLuaMachine::getInstance()->getMainState();
    LuaMutexGuard lock(L);
    luaL_getmetatable(L, className.c_str());
    const bool known = lua_istable(L, -1);
    lua_pop(L, 1);
    return known;
}

TaskScript::~TaskScript() {
    // Once the map release has deleted the script machine there is no class left to call.
    if (!GameLuaMachine::hasInstance())
        return;
    lua_State* L = getLuaState();
    LuaMutexGuard lock(L);
    luaCall("onDestroy");
}

std::string TaskScript::fixedName(const std::string& name, const LiveObject* owner) {
    return fixedName(name, owner ? owner->getLuaClassName() : std::string());
}

std::string TaskScript::fixedName(const std::string& name, const std::string& ownerClassName) {
    std::string result = name;
    guardedStep(QNL_HERE, "[fixedName]", [&] {
        {
            std::lock_guard<std::mutex> lock(scriptTaskTableMutex);
            if (scriptTaskTable.empty()) {
                scriptTaskTable = {
                    {"taskEat", "EatTask"},
                    {"taskBindDonkey", "BindDonkeyTask"},
                    {"taskHeal", "HealTask"},
                    {"taskTakeTool", "TakeToolTask"},
                    {"taskTakeDress", "TakeDressTask"},
                    {"taskAddBuff", "AddBuffTask"},
                    {"taskStudy", "StudyTask"},
                    {"taskKillAnimal", "KillTask"},
                    {"KillAnimalTask", "KillTask"},
                    {"taskExtinguish", "ExtinguishTask"},
                    {"taskCraftWithSmoke", "CraftWithSmokeTask"},
                    {"taskGameEventUID", "GameEventUidTask"},
                    {"taskIgnoreSuviveUpdate", "IgnoreSurviveUpdateTask"},
                    {"taskBreedAnimal", "BreedAnimalTask"},
                    {"taskEquipCart", "EquipCartTask"},
                    {"taskClearInventory", "ClearInventoryTask"},
                };
            }
        }
        // The table never changes after its fill.
        const auto found = scriptTaskTable.find(name);
        if (found != scriptTaskTable.end())
            result = found->second;
        if (result == "KillTask" && (ownerClassName == "Wolf" || ownerClassName == "Fox"))
            result = "PredationTask";
    });
    return result;
}

void TaskScript::dropScriptOwnership() {
    lua_State* L = getLuaState();
    LuaMutexGuard lock(L);
    lua_pushstring(L, "tolua_gc");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, static_cast<void*>(static_cast<ILuaClass*>(this)));
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

void TaskScript::callOnInit() {
    lua_State* L = getLuaState();
    LuaMutexGuard lock(L);
    luaCall("onInit");
}

void TaskScript::doTask(uint64_t ms) {
    lua_State* L = getLuaState();
    LuaMutexGuard lock(L);
    // Read as a number: a huge or not-a-number answer goes on, as any other.
    lua_Number result = 0;
    {
        LuaStackValue answer = luaCall("update", static_cast<unsigned>(ms & 0xFFFFFFFFu));
        if (!answer.empty() && lua_gettop(L) > 0 && lua_type(L, -1) == LUA_TNUMBER)
            result = lua_tonumber(L, -1);
    }
    if (result == 1)
        finished = true;
    else if (result == -1)
        fail();
}

void TaskScript::save(pugi::xml_node& node) const {
    AiTask::save(node);
    node.append_attribute("sn").set_value(getLuaClassName().c_str());
    lua_State* L = GameLuaMachine::getInstance()->getMainState();
    // The main state may be in use by scripts of other threads.
    LuaMutexGuard lock(L);
    const int top = lua_gettop(L);
    luaPush(L, static_cast<const ILuaClass*>(this));
    lua_getfenv(L, -1);
    if (!lua_istable(L, -1) || lua_rawequal(L, -1, LUA_REGISTRYINDEX)) {
        lua_settop(L, top);
        return;
    }
    const int peer = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, peer) != 0) {
        const int keyType = lua_type(L, -2);
        const int type = scriptFieldType(L, -1);
        if ((keyType == LUA_TSTRING || keyType == LUA_TNUMBER) && type != SCRIPT_FIELD_NONE) {
            pugi::xml_node field = node.append_child("v");
            if (type == SCRIPT_FIELD_STRING)
                field.append_attribute("d").set_value(lua_tostring(L, -1));
            else
                field.append_attribute("d").set_value(
                    scriptTaskNumberText(type == SCRIPT_FIELD_USERDATA ? 0 : lua_tonumber(L, -1)).c_str());
            // lua_tostring on the key itself would turn a number key into a string and
            // break the walk.
            lua_pushvalue(L, -2);
            field.append_attribute("n").set_value(lua_tostring(L, -1));
            lua_pop(L, 1);
            field.append_attribute("t").set_value(type);
        }
        lua_pop(L, 1);
    }
    lua_settop(L, top);
}

void TaskScript::load(const pugi::xml_node& node) {
    AiTask::load(node);
    lua_State* L = GameLuaMachine::getInstance()->getMainState();
    {
        LuaMutexGuard lock(L);
        const int top = lua_gettop(L);
        luaPush(L, static_cast<const ILuaClass*>(this));
        const int object = lua_gettop(L);
        luaL_getmetatable(L, getLuaClassName().c_str());
        const int classTable = lua_gettop(L);
        for (pugi::xml_node field = node.child("v"); field; field = field.next_sibling("v")) {
            const char* fieldName = field.attribute("n").as_string("");
            lua_pushvalue(L, classTable);
            const bool method = classHasFunction(L, fieldName);
            lua_pop(L, 1);
            if (method) {
                // It would hide the method from the task.
                QLOG(2) << "Script task field " << fieldName << " names a method of " << getLuaClassName()
                        << ": skipped";
                continue;
            }
            const int type = field.attribute("t").as_int(SCRIPT_FIELD_NONE);
            switch (type) {
            case SCRIPT_FIELD_NUMBER:
            case SCRIPT_FIELD_USERDATA:
                lua_pushnumber(L, static_cast<lua_Number>(std::strtod(field.attribute("d").as_string("0"), nullptr)));
                break;
            case SCRIPT_FIELD_STRING:
                lua_pushstring(L, field.attribute("d").as_string(""));
                break;
            case SCRIPT_FIELD_OLD_UID: {
                ObjectUID uid = 0;
                try {
                    uid = readObjectUID(field, "d");
                } catch (const std::exception&) {
                    QLOG(2) << "Bad object id [" << field.attribute("d").as_string("") << "] of script task field "
                            << field.attribute("n").as_string("");
                }
                lua_pushnumber(L, static_cast<lua_Number>(uid));
                break;
            }
            default:
                // Saves never write other codes; nothing is assigned for them.
                continue;
            }
            // A class's __newindex (a mod's) may refuse it: the load goes on without the field.
            if (!protectedSetField(L, object, fieldName)) {
                QLOG(2) << "Script task field " << fieldName << " refused by " << getLuaClassName() << ": skipped";
            }
        }
        lua_settop(L, top);
    }
    callOnInit();
}

} // namespace QNL
