// The debug name of one GPU object: kept by its owner (a data buffer, a texture) and handed
// to the Direct3D object so the device's messages name it.
#pragma once

#include <string>

struct ID3D11DeviceChild;

namespace QNL {

class DebugResourceNameHolder {
public:
    // Stores the name and attaches it to the object; a null object writes
    // "resource [name] in null. Set Name FAILED!" and stores the name only.
    bool setName(ID3D11DeviceChild* object, const std::string& name);
    const std::string& name() const { return name_; }

    // The debug name attached to a Direct3D object, or empty.
    static std::string getName(ID3D11DeviceChild* object);

private:
    std::string name_;
};

} // namespace QNL
