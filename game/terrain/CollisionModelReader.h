// The collision model file of a building: vertex count V and triangle count T (unsigned 32-bit,
// little-endian), V points of three floats, then T records of three vertex indices and four
// bytes that are not read.
#pragma once

#include "game/terrain/CollisionModel.h"

#include <engine/core/FS.h>

#include <string>

namespace QNL {

// Fills the model from the file's bytes. A file shorter than its counts stops the program with
// a line naming it, its length and its counts; the lists' allocation is checked.
void readCollisionModel(const FileData& file, const std::string& name, CollisionModel& model);

} // namespace QNL
