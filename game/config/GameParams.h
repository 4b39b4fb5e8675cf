// The game's tuning values from the script table "config", read by name.
#pragma once

#include <glm/mat4x4.hpp>
#include <lua.hpp>

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace QNL {

// A whole token read as an unsigned hexadecimal number.
template <class T> struct HexTo {
    T value = 0;
    operator T() const { return value; }
};
std::istream& operator>>(std::istream& in, HexTo<unsigned int>& out);

class GameParams {
public:
    GameParams();

    void load(lua_State* state);

    // A name of the code's own (a literal) is looked up without building a string.
    int32_t getInt(const std::string& name) const { return getInt(name.c_str()); }
    uint32_t getUint(const std::string& name) const { return getUint(name.c_str()); }
    float getFloat(const std::string& name) const { return getFloat(name.c_str()); }
    const std::string& getString(const std::string& name) const { return getString(name.c_str()); }
    const std::map<std::string, int32_t>& getResourceList(const std::string& name) const {
        return getResourceList(name.c_str());
    }
    int32_t getInt(const char* name) const;
    uint32_t getUint(const char* name) const;
    float getFloat(const char* name) const;
    const std::string& getString(const char* name) const;
    const std::map<std::string, int32_t>& getResourceList(const char* name) const;

    static std::vector<std::string> intNames;
    static std::vector<std::string> uintNames;
    static std::vector<std::string> floatNames;
    static std::vector<std::string> stringNames;
    static std::vector<std::string> resourceListNames;

    std::vector<int32_t> intValues;
    std::vector<uint32_t> uintValues;
    std::vector<float> floatValues;
    std::vector<std::string> stringValues;
    std::vector<std::map<std::string, int32_t>> resourceLists;
    std::vector<uint32_t> chartColors;
    glm::mat4 bowMatrix{1.0f};
};

// The draw-distance layers of an object by the size of its model.
uint8_t getDistanceLayerMask(float size);

} // namespace QNL
