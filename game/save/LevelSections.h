// The level document's sections that come from the map's lists and queues, the game's
// records, the script's save data and the in-game windows. Each writer appends its top-level
// element(s) to the document (or fills "main") and changes nothing it reads.
//
// Threads: the main thread, inside the map's getLevelData, at the moment of the frame when
// no simulation job runs; the writers take none of the owners' locks (the script state's
// lock excepted).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace pugi {
class xml_node;
}

namespace QNL {

class BaseObject;
class GameInfo;
class GameMap;

// UTF-8 text as the document keeps it: unchanged, or "*error*" when it is not valid UTF-8.
std::string savedText(const std::string& text);
// Whether the text can be an XML attribute or element name.
bool isXmlName(const std::string& text);
// The child name of a counted entry: the letter and the position, "u0", "u1", ... "u10".
std::string countedName(char letter, uint32_t position);

// Whether a resource source (by its configuration name) stands where a load takes it back: at
// numbers within the land of that side. One off it (a script's) is logged as not saved.
bool isSavedOnLand(const BaseObject& source, const std::string& name, uint32_t landSize);
// "small_grow_res_grid": one "res" (n) per configuration name in order of first occurrence,
// one "r" per growing resource on the land, filled by its own save.
void saveGrowingResources(const GameMap& map, pugi::xml_node& document);
// "limits" (one "limit" n, v per category) and "tech" (one "t" n per learned technology).
void saveLimits(const GameInfo& info, pugi::xml_node& document);
void saveTechnologies(const std::set<std::string>& learned, pugi::xml_node& document);
// "res_blocked": one "res" (n) per blocked resource.
void saveBlockedResources(const GameInfo& info, pugi::xml_node& document);
// "maps": u0, u1, ... (n) per user map in name order, the order of their blocks.
void saveUserMapNames(const GameMap& map, pugi::xml_node& document);
// "transport_storages": one "b" (o holder, s storage) per reservation in holder order, then
// f0, f1, ... (s): the transport task's pending pile first, then the free queue.
void saveTransportStorages(const GameMap& map, pugi::xml_node& document);
// "remove_resources": u0, u1, ... (v): the mining task's pending source, then the queue.
void saveResourceRemovals(const GameMap& map, pugi::xml_node& document);
// The creations still queued for the merge, each a "q" (n, m, a, x h y, home, s) after the
// objects of its section: humans in "workers", animals in "animals". A loader that reads only
// the objects' entries passes them by.
void saveQueuedCreations(const GameMap& map, pugi::xml_node& document);
// Takes out of "buildings" the "b" entries of the buildings and roads that the next removal
// step takes out of the lists: a load would bring them back.
void leaveOutLeavingBuildings(GameMap& map, pugi::xml_node& document);
// "saddle_animals": one "w" (uid, a_uid) per citizen that rides an animal.
void saveSaddleAnimals(const GameMap& map, pugi::xml_node& document);
// The start settings, scenario texts, the script's save data (child "save_data") and the
// camera into "main". Save keys that are not XML names are refused with a script error.
void saveMainSettings(const GameInfo& info, pugi::xml_node& main);
// "steamStats": one "s" (i, v) per entry of the map's store-statistics table.
void saveStoreStatistics(pugi::xml_node& document);
// "loots": one "l" (o, a, b) per loot record.
void saveLoots(const GameMap& map, pugi::xml_node& document);
// "statics" (o n, p x y a) and "staticsWater" (o n, p x y z a).
void saveStatics(const GameMap& map, pugi::xml_node& document);
// "avlblAnimals", "avlblPlants", "avlblTrees": every kind of the availability maps in name
// order, an available kind as "a", "p" or "t" (n) and one that is not as "off" (n), so
// that a load restores both and readers that know only the first keep their meaning.
void saveAvailability(const GameInfo& info, pugi::xml_node& document);
// Sets the flags that the three availability elements name; kinds they do not name keep
// theirs.
void loadAvailability(const pugi::xml_node& document, GameInfo& info);
// "logs": the log window's ring (an empty element without the window).
void saveLogs(pugi::xml_node& document);
// "gamegui": position and visibility of each in-game window that exists.
void saveWindowsState(pugi::xml_node& document);

} // namespace QNL
