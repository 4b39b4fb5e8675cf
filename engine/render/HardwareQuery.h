// A GPU query (event, timestamp, timestamp disjoint, pipeline statistics) as an engine
// resource: made and registered by Graphics::CreateQuery, never shared between users; the
// query is released with the resource. Also the frame query that paces the main loop.
#pragma once

#include "engine/render/Resource.h"
#include "engine/render/RenderLock.h"

struct ID3D11Query;

namespace QNL {

class HardwareQuery : public Resource {
public:
    // Takes over the caller's reference to the query.
    explicit HardwareQuery(ID3D11Query* query);
    ~HardwareQuery() override;

    ID3D11Query* get() const { return query_; }

    static int liveCount();

private:
    ID3D11Query* query_;
};

// The event query that the main loop polls; the start-up makes it, the shutdown releases it.
extern RefPtr<HardwareQuery> frameQuery;

} // namespace QNL
