// One cell of a field: the plant growing there.
#pragma once

namespace QNL {

class PlantCell {
public:
};

} // namespace QNL
