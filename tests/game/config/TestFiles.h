// Files of the configuration tests: written by the test, or the shipped data of the tree.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TestFiles.h"

namespace configtest {

using testsupport::writeFile;

inline std::filesystem::path shippedData() {
    return std::filesystem::path(BRK_SOURCE_DIR) / "data";
}

} // namespace configtest
