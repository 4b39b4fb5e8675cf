// The empty base of every object that asks for a path (map-task candidates, building pairs); a
// path owns its requester and deletes it. Requesters are made and destroyed on many threads, so
// the live count is spread over cache lines.
#pragma once

#include <engine/jobs/SpreadCounter.h>

namespace QNL {

class PathObject {
public:
    PathObject();
    virtual ~PathObject();
    PathObject(const PathObject&) = delete;
    PathObject& operator=(const PathObject&) = delete;

    // Requesters alive in the process.
    static SpreadCounter liveCount;
};

} // namespace QNL
