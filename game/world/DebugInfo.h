// What the eight map tasks did in path finding this frame, and the "GENERAL INFO:" block
// that the crash report and the map release write from it.
#pragma once

#include <atomic>
#include <cstdint>

namespace QNL {

// One map task's record: the path queries it queued and whether its start ran. Atomic: the
// tasks write it on the workers while the frame driver clears it and a level thread's map
// release prints it.
struct PathTaskInfo {
    std::atomic<uint32_t> pathCount{0};
    std::atomic<bool> started{false};

    PathTaskInfo() = default;
    PathTaskInfo(uint32_t count, bool start) : pathCount(count), started(start) {}
    PathTaskInfo& operator=(const PathTaskInfo& other) {
        pathCount = other.pathCount.load();
        started = other.started.load();
        return *this;
    }
};

// The map tasks, in the order of their records.
enum PathTaskIndex : int {
    PATH_TASK_FIND_BUILDER = 0,
    PATH_TASK_LABORER_BUILD,
    PATH_TASK_FIND_PROFESSION_BLD,
    PATH_TASK_FIND_PROFESSION_CITIZEN,
    PATH_TASK_TRANSPORT_RESOURCE,
    PATH_TASK_MINE_RESOURCE,
    PATH_TASK_EXTINGUISHING,
    PATH_TASK_REPAIR,
    PATH_TASK_COUNT
};

extern PathTaskInfo pathsTaskRecords[PATH_TASK_COUNT];

class DebugInfo {
public:
    // Clears every record; the frame driver calls it at the start of a frame.
    static void resetPathTaskInfo();
    // One level-0 line: "\nGENERAL INFO:" and one entry per record.
    static void printGeneralInfo();
};

} // namespace QNL
