// Debug names of GPU objects. (The least that the shell needs: the process-wide name table
// under its lock; the name is also handed to the object for the device's messages.)
#pragma once

#include <string>

struct ID3D11DeviceChild;

namespace QNL {

class DebugResourceNameHolder {
public:
    // Remembers the name of the object and gives it to the object as its debug name.
    static void setName(ID3D11DeviceChild* object, const std::string& name);
    // The name given to the object, or empty.
    static std::string getName(const ID3D11DeviceChild* object);
    // Forgets the object (called when it is released).
    static void forget(const ID3D11DeviceChild* object);
    static size_t count();
};

} // namespace QNL
