// A source of decoration instances: count world matrices made from its own next transform and
// the building's world matrix, appended as instance records to a building's instance list.
#pragma once

#include <plat/d3dx.h>

namespace QNL {

struct GeneratedInstances;

class Generator {
public:
    Generator();
    virtual ~Generator();
    Generator(const Generator&) = delete;
    Generator& operator=(const Generator&) = delete;

    // The next instance's matrix in the generator's own space.
    virtual void nextTransform(D3DXMATRIX& out) = 0;
    // count times: appends the record of nextTransform() x transform and marks the list changed.
    void generate(GeneratedInstances& holder);

    int count = 0;
    // The building's world matrix (identity until set).
    D3DXMATRIX transform;
};

} // namespace QNL
