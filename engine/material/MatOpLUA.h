// The script view of a material-graph operation; every member answers a fixed value.
#pragma once

#include <string>

namespace QNL {

class MatOpLUA {
public:
    virtual ~MatOpLUA() = default;
    virtual std::string name() const { return "undefined"; }
    virtual std::string type() const { return "undefined"; }
    virtual int inSlotsCount() const { return 0; }
    virtual int outSlotsCount() const { return 0; }
    virtual std::string inSlotName() const { return "noname"; }
    virtual std::string outSlotName() const { return "noname"; }
    virtual int inSlotDimension() const { return 1; }
    virtual int outSlotDimensions() const { return 1; }
};

} // namespace QNL
