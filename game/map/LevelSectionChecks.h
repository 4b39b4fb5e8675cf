// Checks that the level load's section loaders make on a document's values before they hand
// them to the parts that would stop the program on them (configuration lookups, id reads,
// cell indices). Level thread; no state.
#pragma once

#include "game/world/BaseObject.h"

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace QNL {

class LevelLoadProgress;
struct ResourceSourceConfig;

namespace levelchecks {

// The name in "n" as the grids read it: through wide text and the replacement table; empty
// for a kind replaced by nothing.
std::string replacedResourceName(const pugi::xml_node& node);
// The resource-source configuration of that name; null when none exists.
const ResourceSourceConfig* findResourceSource(const std::string& name);
// Whether readObjectUID reads the attribute (missing, an old identifier and text that is no
// number included) rather than throwing for a number beyond 32 bits.
bool isReadableUid(const pugi::xml_node& node, const char* name);
// The id of the attribute as readObjectUID reads it; false (logged) for a number beyond 32
// bits, whose entry the caller skips.
bool readSavedUid(const pugi::xml_node& entry, const char* name, ObjectUID& uid);
// Whether (x, y) are numbers within the land 0..landSize.
bool isOnLand(float x, float y, uint32_t landSize);
// The children of a numbered list named by the letter and 0, 1, 2 ... up to the first missing
// number ("u0", "u1", ...), the first child of each name, found in one pass over the list.
std::vector<pugi::xml_node> numberedChildren(const pugi::xml_node& list, char letter);
// Adds units to the load's progress; nothing without one.
void addProgress(LevelLoadProgress* loading, uint32_t units);

} // namespace levelchecks

} // namespace QNL
