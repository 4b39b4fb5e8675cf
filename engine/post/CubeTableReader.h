// The colour-grading table files (".cube" text, "cfg/LUT"): a "LUT_3D_SIZE" N (1 to 256) and
// N^3 rows of three numbers, resampled into the effect's 16x16x16 table.
#pragma once

#include "engine/post/PostEffectColorGrading.h"

#include <string>

namespace QNL {

// Reads the file into the table; true when it was replaced. A file too small, not named
// ".cube", holding a bad number or a row count other than N^3 is logged (level 2 for the
// failures) and leaves the table as it was. identity, when given, is set on success: whether
// every row is the identity's (r, g, b) / (N - 1), to the file's six decimals (N of 2 or more).
bool readCubeTable(const std::wstring& path, PostEffectColorGrading::Table& table, bool* identity = nullptr);

} // namespace QNL
