// Attaches debug names to Direct3D objects, so graphics debuggers and the device's messages
// name them. Every resource is a holder; some resources also keep holders as members.
#pragma once

#include <string>

struct ID3D11DeviceChild;

namespace QNL {

class DebugResourceNameHolder {
public:
    DebugResourceNameHolder() = default;
    virtual ~DebugResourceNameHolder() = default;

    // Attaches the name to the object (size 0 and no data for an empty name) and remembers
    // the object; a null object writes "resource [name] in null. Set Name FAILED!". Returns
    // whether an object was named.
    bool setName(ID3D11DeviceChild* object, const std::string& name);
    // The same with each character cut to its low 8 bits.
    bool setName(ID3D11DeviceChild* object, const std::wstring& name);

    // The debug name stored on the object: empty for a null object, a failed read or a name
    // longer than 256 bytes.
    static std::string getName(ID3D11DeviceChild* object);

    // The object that setName last named (not owned), or null.
    ID3D11DeviceChild* namedObject() const { return m_namedObject; }
    // The name that setName was last given, whether or not an object took it.
    const std::string& name() const { return m_lastName; }

private:
    ID3D11DeviceChild* m_namedObject = nullptr;
    std::string m_lastName;
};

} // namespace QNL
