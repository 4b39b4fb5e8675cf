// Free functions that scripts reach through the game's binding package.
#pragma once

#include <plat/d3dx.h>

#include <cstdint>
#include <string>

namespace QNL {

class Game;
class GameMap;
class GameTime;

Game* getGame();
GameMap* getGameMap();
GameTime* getGameTime();

// Writes the text unchanged as one level-0 log line.
void log(std::string& text);
// Every "@key@" replaced through the language manager; the input when it is no valid text.
std::string localize(const std::string& text);

float Vec2Len(const D3DXVECTOR2& v);
D3DXVECTOR2 Vec2Normalize(const D3DXVECTOR2& v);
float Vec3Len(const D3DXVECTOR3& v);
// Stops the program for a vector of (almost) zero length.
D3DXVECTOR3 Vec3Normalize(const D3DXVECTOR3& v);
D3DXVECTOR3 calcBezier(float t, const D3DXVECTOR3& p0, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2,
                       const D3DXVECTOR3& p3, bool byLength = false);

// folder + "/" + name when that file exists, else name when it exists, else stops.
std::string getAbsPath(const std::string& name, const std::string& folder);

// The storage-class hash of a name (boost's hash_range); "" counts as "DEFAULT".
uint32_t storageClassHash(const std::string& name);
uint32_t convertToStorageClass(std::string& name);

// The transport-way rule between two storages, by their storage classes: fromHasConfig
// false or a "DEFAULT"/"WATER" source, or no distinct target (toValid false) gives false.
// resourceClass is the storage class of the carried resource (asked for type 0 from a market).
bool transportWayAllowed(int type, bool fromHasConfig, uint32_t fromClass, bool toValid, uint32_t toClass,
                         uint32_t resourceClass);

// Scripts' path display: no effect.
void showPath(std::string& name, const D3DXVECTOR3& from, const D3DXVECTOR3& to);
void hidePath(std::string& name);

// Temperature in the unit of the user settings.
extern bool temperatureCelsius;
int temperatureConversion(float t);

} // namespace QNL
