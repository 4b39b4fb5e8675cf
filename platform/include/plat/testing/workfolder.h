// The clean-up the test environment does before every test but the first.
#pragma once

namespace plat::testing {

// Enters the working folder, empties it (links in it are removed, never followed; the shader
// cache stays) and makes its layer folders again; removes the copies of shipped data.
void emptyWorkFolder();

} // namespace plat::testing
