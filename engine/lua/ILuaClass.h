// Everything that scripts can see: pushed to scripts as an object of its Lua class.
#pragma once

#include <string>

namespace QNL {

class ILuaClass {
public:
    // The script class under which the object is pushed (often a script class name).
    virtual std::string getLuaClassName() const = 0;
};

} // namespace QNL
