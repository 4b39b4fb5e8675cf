// A file replaced whole: the text is written beside it and renamed over it only once all of
// it is written, so a failed write (a full disk) leaves the old file as it was.
#pragma once

#include <string>

namespace plat::base {

// 0 once the file holds the text; else the errno of the step that failed (nothing is left
// beside the file then).
int replaceFile(const std::string& file, const std::string& text);

} // namespace plat::base
